#include "common/petscii_display.h"

#include <locale.h>

#include <array>
#include <clocale>
#include <cwchar>

#include "platform/names/cp437.h"

namespace petscii {

namespace {

// One graphic of the power-on set: its Unicode character, the look-alike
// from an older block where that character is from Legacy Computing (0 when
// it is not), and the nearest CP437 byte.
struct Graphic {
  char32_t unicode;
  char32_t older;
  unsigned char cp437;
};

// PETSCII 0xA0-0xDF in order; 0x60-0x7F show as 0xC0-0xDF, 0xE0-0xFE as 0xA0-0xBE, 0xFF as 0xDE.
constexpr std::array<Graphic, 64> kGraphics = {{
    {0x0020, 0, 0x20},       {0x258C, 0, 0xDD},       {0x2584, 0, 0xDC},       {0x2594, 0, 0xDF},
    {0x2581, 0, 0x5F},       {0x258F, 0, 0xB3},       {0x2592, 0, 0xB1},       {0x2595, 0, 0xB3},
    {0x1FB8F, 0x2592, 0xB1}, {0x25E4, 0, 0xB2},       {0x1FB87, 0x2590, 0xDE}, {0x251C, 0, 0xC3},
    {0x2597, 0, 0xDC},       {0x2514, 0, 0xC0},       {0x2510, 0, 0xBF},       {0x2582, 0, 0xDC},
    {0x250C, 0, 0xDA},       {0x2534, 0, 0xC1},       {0x252C, 0, 0xC2},       {0x2524, 0, 0xB4},
    {0x258E, 0, 0xDD},       {0x258D, 0, 0xDD},       {0x1FB88, 0x2590, 0xDE}, {0x1FB82, 0x2580, 0xDF},
    {0x1FB83, 0x2580, 0xDF}, {0x2583, 0, 0xDC},       {0x1FB7F, 0x2518, 0xD9}, {0x2596, 0, 0xDC},
    {0x259D, 0, 0xDF},       {0x2518, 0, 0xD9},       {0x2598, 0, 0xDF},       {0x259A, 0, 0xB1},
    {0x2500, 0, 0xC4},       {0x2660, 0, 0x06},       {0x1FB72, 0x2502, 0xB3}, {0x1FB78, 0x2500, 0xC4},
    {0x1FB77, 0x2500, 0xC4}, {0x1FB76, 0x2594, 0xC4}, {0x1FB7A, 0x2581, 0xC4}, {0x1FB71, 0x258F, 0xB3},
    {0x1FB74, 0x2595, 0xB3}, {0x256E, 0, 0xBF},       {0x2570, 0, 0xC0},       {0x256F, 0, 0xD9},
    {0x1FB7C, 0x2514, 0xC0}, {0x2572, 0, 0x5C},       {0x2571, 0, 0x2F},       {0x1FB7D, 0x250C, 0xDA},
    {0x1FB7E, 0x2510, 0xBF}, {0x25CF, 0, 0x07},       {0x1FB7B, 0x2581, 0x5F}, {0x2665, 0, 0x03},
    {0x1FB70, 0x258F, 0xB3}, {0x256D, 0, 0xDA},       {0x2573, 0, 0x58},       {0x25CB, 0, 0x09},
    {0x2663, 0, 0x05},       {0x1FB75, 0x2595, 0xB3}, {0x2666, 0, 0x04},       {0x253C, 0, 0xC5},
    {0x1FB8C, 0x2592, 0xB1}, {0x2502, 0, 0xB3},       {0x03C0, 0, 0xE3},       {0x25E5, 0, 0xB2},
}};

// The graphic a byte of 0x60-0x7F or 0xA0-0xFF shows, by its place in kGraphics.
std::size_t graphicIndex(unsigned char byte) {
  if (byte == 0xFF) return 0xDE - 0xA0;
  if (byte >= 0xE0) return static_cast<std::size_t>(byte - 0xE0);
  if (byte >= 0xA0) return static_cast<std::size_t>(byte - 0xA0);
  return static_cast<std::size_t>(byte - 0x60 + 0x20);
}

bool isGraphic(unsigned char byte) { return (byte >= 0x60 && byte <= 0x7F) || byte >= 0xA0; }

bool isControl(unsigned char byte) { return byte < 0x20 || (byte >= 0x80 && byte <= 0x9F); }

// The characters of 0x5C-0x5F that differ from ASCII.
char32_t textCharacter(unsigned char byte) {
  switch (byte) {
    case 0x5C: return 0x00A3;  // pound sign
    case 0x5E: return 0x2191;  // up arrow
    case 0x5F: return 0x2190;  // left arrow
    default: return byte;
  }
}

// Whether the host's width table gives the character one cell.
bool knownOneCell(char32_t character) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (utf8 == locale_t{}) return false;
  const locale_t before = uselocale(utf8);
  const int width = wcwidth(static_cast<wchar_t>(character));
  uselocale(before);
  return width == 1;
}

using Glyphs = std::array<std::string, 256>;

Glyphs makeGlyphs(bool legacyKnown) {
  Glyphs glyphs;
  for (unsigned value = 0; value < 256; ++value) {
    const auto byte = static_cast<unsigned char>(value);
    std::string& glyph = glyphs[value];
    if (isControl(byte)) {
      cp437::appendUtf8(glyph, cp437::toUnicode(byte));
    } else if (isGraphic(byte)) {
      const Graphic& g = kGraphics[graphicIndex(byte)];
      cp437::appendUtf8(glyph, g.older != 0 && !legacyKnown ? g.older : g.unicode);
    } else {
      cp437::appendUtf8(glyph, textCharacter(byte));
    }
  }
  return glyphs;
}

// Whether every Legacy Computing character of the table is one cell wide here.
bool legacyBlockKnown() {
  for (const Graphic& g : kGraphics)
    if (g.older != 0 && !knownOneCell(g.unicode)) return false;
  return true;
}

}  // namespace

std::string_view screenGlyph(unsigned char byte) {
  static const Glyphs glyphs = makeGlyphs(legacyBlockKnown());
  return glyphs[byte];
}

std::string_view olderBlockGlyph(unsigned char byte) {
  static const Glyphs glyphs = makeGlyphs(false);
  return glyphs[byte];
}

std::string screenText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char byte : bytes) text += screenGlyph(static_cast<unsigned char>(byte));
  return text;
}

unsigned char nearestCp437(unsigned char byte) {
  if (isGraphic(byte)) return kGraphics[graphicIndex(byte)].cp437;
  switch (byte) {
    case 0x5C: return 0x9C;  // pound sign
    case 0x5E: return 0x18;  // up arrow
    case 0x5F: return 0x1B;  // left arrow
    default: return byte;    // ASCII, and control bytes as their own glyphs
  }
}

}  // namespace petscii
