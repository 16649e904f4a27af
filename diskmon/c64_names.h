#pragma once
// C64 names on the monitor's grid of code page 437 cells.
#include <array>
#include <string_view>

namespace diskmon {

// The code page 437 cell that shows one PETSCII byte of a C64 name. The one
// place the monitor maps PETSCII, through the PETSCII table's nearest code
// page 437 glyphs: letters and digits as themselves, graphics as their CP437
// kin, control bytes as their own glyphs; a shifted space is a space.
unsigned char c64NameCell(unsigned char byte);

// A C64 name as the list's 16 cells, space-filled.
std::array<unsigned char, 16> c64NameField(std::string_view name);

}  // namespace diskmon
