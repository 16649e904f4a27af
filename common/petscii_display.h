#pragma once
// C64 names as a C64 shows them: one cell per PETSCII byte, in the power-on
// character set (upper case and graphics), for the programs that show names
// read from disk and tape images. Bytes written to a file or a pipe stay as
// they are; these texts are for terminals and for JSON.
#include <string>
#include <string_view>

namespace petscii {

// The UTF-8 text of one PETSCII byte as a C64 screen shows it.
std::string_view screenGlyph(unsigned char byte);

// A whole name, one glyph per byte.
std::string screenText(std::string_view bytes);

}  // namespace petscii
