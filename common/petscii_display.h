#pragma once
// C64 names as a C64 shows them: one cell per PETSCII byte, in the power-on
// character set (upper case and graphics), for the programs that show names
// read from disk and tape images. Bytes written to a file or a pipe stay as
// they are; these texts are for terminals and for JSON.
//
// - 0x20-0x5F: ASCII, with the pound sign, up arrow and left arrow at 0x5C,
//   0x5E and 0x5F; letters are upper case (0x41-0x5A).
// - The graphics (0x60-0x7F, 0xA0-0xFF; 0xC1-0xDA are the shifted letters,
//   which this set shows as graphics, as a C64 does: cc1541 writes a name
//   typed in upper case so): the Unicode character of the same shape, from
//   the Symbols for Legacy Computing block where no older character has it.
//   Where the host's width table does not know that block (wcwidth() is not
//   1 in C.UTF-8), a fixed look-alike from the box drawing and block
//   elements blocks is shown instead (olderBlockGlyph), so every byte stays
//   one cell wide.
// - The control bytes (0x00-0x1F, 0x80-0x9F): the code page 437 glyph of the
//   byte, as every control byte on a terminal shows.
#include <string>
#include <string_view>

namespace petscii {

// The UTF-8 text of one PETSCII byte as a C64 screen shows it: one cell, no
// control character.
std::string_view screenGlyph(unsigned char byte);

// A whole name, one glyph per byte.
std::string screenText(std::string_view bytes);

// screenGlyph as it is where the Legacy Computing block is unknown: its
// characters replaced by their fixed look-alikes (every other byte the same).
std::string_view olderBlockGlyph(unsigned char byte);

// The code page 437 byte whose glyph comes nearest to the byte's look on a
// C64 screen (for grids of CP437 cells): ASCII as itself, the pound sign as
// 0x9C, arrows, card suits, lines and blocks as their CP437 kin, control
// bytes as themselves.
unsigned char nearestCp437(unsigned char byte);

}  // namespace petscii
