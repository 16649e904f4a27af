#pragma once
// Code page 437 <-> Unicode. The programs handle text as CP437 bytes; only the
// platform translates, at the terminal and at host file names.
#include <cstdint>
#include <string>
#include <string_view>

namespace cp437 {

// The Unicode code point shown for a CP437 byte. Codes 1-31 and 127 are the
// PC's glyphs (smileys, arrows, the house), code 0 shows as a space.
char32_t toUnicode(unsigned char byte);

// The CP437 byte for a code point, or -1 when CP437 has none. ASCII maps to itself.
int fromUnicode(char32_t codePoint);

// CP437 bytes to UTF-8, every byte through its glyph: the result never holds
// a control character, so it is safe to send to a terminal.
std::string toUtf8(std::string_view bytes);

// CP437 bytes as UTF-8 for an output stream: to a terminal as toUtf8; to a
// file or a pipe with the control bytes (below 0x20, and 0x7F) as they are.
std::string toUtf8For(std::string_view bytes, bool terminal);

// UTF-8 to CP437. Control characters stay as they are; characters without a
// CP437 form, and bytes that are not valid UTF-8, become `replacement`.
std::string fromUtf8(std::string_view utf8, char replacement = '_');

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace cp437
