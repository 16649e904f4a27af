#pragma once
// How PETSCII bytes are written as text: the {mnemonic} names that C64
// listing tools share ({clr}, {rvs on}, {CBM-A}, {SHIFT-A}, {$xx} for any
// byte), the plain characters, and the Unicode characters of the "Symbols
// for Legacy Computing" block (and older blocks) for the graphics.
#include <array>
#include <string_view>

namespace petscii {

// The text of one byte as a listing writes it: a letter 0x41-0x5A as a-z,
// a printable character as itself, anything else as its name in braces
// ("{clr}", "{SHIFT-A}", "{$60}").
std::string_view plainText(unsigned char byte);

// As plainText, but the graphics and the pound, arrow and pi characters as
// their Unicode characters (UTF-8) where Unicode has them.
std::string_view unicodeText(unsigned char byte);

// Both as tables by byte, for converting many bytes.
const std::array<std::string_view, 256>& plainTexts();
const std::array<std::string_view, 256>& unicodeTexts();

// The byte a name between braces stands for: a name of the table in any case
// ("CLR", "rvs on", "cbm-a"), or "$" and two hex digits. -1 when unknown.
int byteForName(std::string_view name);

// The byte a character of text stands for: letters of either case 0x41-0x5A,
// the printable ASCII characters that PETSCII shares, "^" for the up arrow,
// and every Unicode character that unicodeText writes. -1 when none.
int byteForCharacter(char32_t character);

}  // namespace petscii
