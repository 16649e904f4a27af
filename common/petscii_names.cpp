// The PETSCII names and characters of BASIC text. One table of names: the
// first name given for a byte is the one listings write; the others are the
// spellings that other listing tools write, accepted when reading text.
#include "common/petscii_names.h"

#include <array>
#include <cstdint>
#include <iterator>

namespace petscii {
namespace {

// A row pairs a byte with a name written without its braces. A byte may have several rows, but a
// name may appear just once, whatever its case, because lookups ignore case.
struct Name {
  unsigned char byte;
  std::string_view name;
};

// Row order matters among rows of the same byte: with "wht" before "white", 0x05 is written as
// {wht}, while both are accepted on reading. A name may be at most 13 characters, since with its
// braces it has to fit the 15 bytes of a Text, even if it is a later spelling that is not written.
constexpr Name kNames[] = {
    {0x03, "stop"},
    {0x05, "wht"},
    {0x05, "white"},
    {0x08, "dish"},
    {0x09, "ensh"},
    {0x0D, "return"},
    {0x0E, "swlc"},
    {0x0E, "lower case"},
    {0x11, "down"},
    {0x12, "rvs on"},
    {0x12, "rvon"},
    {0x12, "reverse on"},
    {0x13, "home"},
    {0x14, "del"},
    {0x14, "delete"},
    {0x1C, "red"},
    {0x1D, "rght"},
    {0x1D, "right"},
    {0x1E, "grn"},
    {0x1E, "green"},
    {0x1F, "blu"},
    {0x1F, "blue"},
    {0x5C, "pound"},
    {0x5F, "left arrow"},
    {0x5E, "up arrow"},
    {0x81, "orng"},
    {0x81, "orange"},
    {0x83, "run"},
    {0x85, "f1"},
    {0x86, "f3"},
    {0x87, "f5"},
    {0x88, "f7"},
    {0x89, "f2"},
    {0x8A, "f4"},
    {0x8B, "f6"},
    {0x8C, "f8"},
    {0x8D, "sret"},
    {0x8D, "shift return"},
    {0x8E, "swuc"},
    {0x8E, "upper case"},
    {0x90, "blk"},
    {0x90, "black"},
    {0x91, "up"},
    {0x92, "rvs off"},
    {0x92, "rvof"},
    {0x92, "reverse off"},
    {0x93, "clr"},
    {0x93, "clear"},
    {0x94, "inst"},
    {0x94, "insert"},
    {0x95, "brn"},
    {0x95, "brown"},
    {0x96, "lred"},
    {0x96, "light red"},
    {0x96, "lt red"},
    {0x97, "gry1"},
    {0x97, "grey1"},
    {0x97, "dark gray"},
    {0x97, "dark grey"},
    {0x98, "gry2"},
    {0x98, "grey2"},
    {0x98, "gray"},
    {0x98, "grey"},
    {0x99, "lgrn"},
    {0x99, "light green"},
    {0x99, "lt green"},
    {0x9A, "lblu"},
    {0x9A, "light blue"},
    {0x9A, "lt blue"},
    {0x9B, "gry3"},
    {0x9B, "grey3"},
    {0x9B, "light gray"},
    {0x9B, "light grey"},
    {0x9C, "pur"},
    {0x9C, "purple"},
    {0x9D, "left"},
    {0x9E, "yel"},
    {0x9E, "yellow"},
    {0x9F, "cyn"},
    {0x9F, "cyan"},
    // The graphics of the Commodore key.
    {0xA0, "SHIFT-SPACE"},
    {0xA1, "CBM-K"},
    {0xA2, "CBM-I"},
    {0xA3, "CBM-T"},
    {0xA4, "CBM-@"},
    {0xA5, "CBM-G"},
    {0xA6, "CBM-+"},
    {0xA7, "CBM-M"},
    {0xA8, "CBM-POUND"},
    {0xA9, "SHIFT-POUND"},
    {0xAA, "CBM-N"},
    {0xAB, "CBM-Q"},
    {0xAC, "CBM-D"},
    {0xAD, "CBM-Z"},
    {0xAE, "CBM-S"},
    {0xAF, "CBM-P"},
    {0xB0, "CBM-A"},
    {0xB1, "CBM-E"},
    {0xB2, "CBM-R"},
    {0xB3, "CBM-W"},
    {0xB4, "CBM-H"},
    {0xB5, "CBM-J"},
    {0xB6, "CBM-L"},
    {0xB7, "CBM-Y"},
    {0xB8, "CBM-U"},
    {0xB9, "CBM-O"},
    {0xBA, "SHIFT-@"},
    {0xBB, "CBM-F"},
    {0xBC, "CBM-C"},
    {0xBD, "CBM-X"},
    {0xBE, "CBM-V"},
    {0xBF, "CBM-B"},
    // The graphics of the shift key, as the editor stores them.
    {0xC0, "SHIFT-*"},
    {0xC1, "SHIFT-A"},
    {0xC2, "SHIFT-B"},
    {0xC3, "SHIFT-C"},
    {0xC4, "SHIFT-D"},
    {0xC5, "SHIFT-E"},
    {0xC6, "SHIFT-F"},
    {0xC7, "SHIFT-G"},
    {0xC8, "SHIFT-H"},
    {0xC9, "SHIFT-I"},
    {0xCA, "SHIFT-J"},
    {0xCB, "SHIFT-K"},
    {0xCC, "SHIFT-L"},
    {0xCD, "SHIFT-M"},
    {0xCE, "SHIFT-N"},
    {0xCF, "SHIFT-O"},
    {0xD0, "SHIFT-P"},
    {0xD1, "SHIFT-Q"},
    {0xD2, "SHIFT-R"},
    {0xD3, "SHIFT-S"},
    {0xD4, "SHIFT-T"},
    {0xD5, "SHIFT-U"},
    {0xD6, "SHIFT-V"},
    {0xD7, "SHIFT-W"},
    {0xD8, "SHIFT-X"},
    {0xD9, "SHIFT-Y"},
    {0xDA, "SHIFT-Z"},
    {0xDB, "SHIFT-+"},
    {0xDC, "CBM--"},
    {0xDD, "SHIFT--"},
    {0xDF, "CBM-*"},
    // The editor stores pi, typed as shift and up arrow, as 0xFF.
    {0xFF, "pi"},
};

// Unicode characters for the bytes the C64 shows as graphics (upper case
// and graphics character set). 0xDE is left out: pi is 0xFF.
struct Glyph {
  // Ties one byte to one code point. The pairs serve both directions: kUnicodeTexts goes from byte
  // to character, byteForCharacter from character to byte.
  unsigned char byte;
  char32_t character;
};

// No byte and no character occurs twice here, which keeps the two directions inverse to each
// other. With a repeated character the search in byteForCharacter would return the earlier row;
// with a repeated byte the later row would decide the text.
constexpr Glyph kGlyphs[] = {
    {0x5C, 0x00A3},  {0x5E, 0x2191},  {0x5F, 0x2190},  {0xFF, 0x03C0},  {0xA1, 0x258C},  {0xA2, 0x2584},
    {0xA3, 0x2594},  {0xA4, 0x2581},  {0xA5, 0x258F},  {0xA6, 0x2592},  {0xA7, 0x2595},  {0xA8, 0x1FB8F},
    {0xA9, 0x25E4},  {0xAA, 0x1FB87}, {0xAB, 0x251C},  {0xAC, 0x2597},  {0xAD, 0x2514},  {0xAE, 0x2510},
    {0xAF, 0x2582},  {0xB0, 0x250C},  {0xB1, 0x2534},  {0xB2, 0x252C},  {0xB3, 0x2524},  {0xB4, 0x258E},
    {0xB5, 0x258D},  {0xB6, 0x1FB88}, {0xB7, 0x1FB82}, {0xB8, 0x1FB83}, {0xB9, 0x2583},  {0xBA, 0x1FB7F},
    {0xBB, 0x2596},  {0xBC, 0x259D},  {0xBD, 0x2518},  {0xBE, 0x2598},  {0xBF, 0x259A},  {0xC0, 0x2500},
    {0xC1, 0x2660},  {0xC2, 0x1FB72}, {0xC3, 0x1FB78}, {0xC4, 0x1FB77}, {0xC5, 0x1FB76}, {0xC6, 0x1FB7A},
    {0xC7, 0x1FB71}, {0xC8, 0x1FB74}, {0xC9, 0x256E},  {0xCA, 0x2570},  {0xCB, 0x256F},  {0xCC, 0x1FB7C},
    {0xCD, 0x2572},  {0xCE, 0x2571},  {0xCF, 0x1FB7D}, {0xD0, 0x1FB7E}, {0xD1, 0x2022},  {0xD2, 0x1FB7B},
    {0xD3, 0x2665},  {0xD4, 0x1FB70}, {0xD5, 0x256D},  {0xD6, 0x2573},  {0xD7, 0x25CB},  {0xD8, 0x2663},
    {0xD9, 0x1FB75}, {0xDA, 0x2666},  {0xDB, 0x253C},  {0xDC, 0x1FB8C}, {0xDD, 0x2502},  {0xDF, 0x25E5},
};

// The characters PETSCII shares with ASCII: blank to "@", "[" and "]".
constexpr bool isSharedCharacter(unsigned byte) {
  // 0x5C, 0x5E and 0x5F are left out because PETSCII shows other characters there. Letters are
  // left out too, as the callers handle them with a change of case.
  return (byte >= 0x20 && byte <= 0x40) || byte == 0x5B || byte == 0x5D;
}

// Works without the locale, so it can run at compile time and the table and the lookups fold names
// in the same way.
constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The text of each byte, in a slot of its own. The tables are made by the
// compiler, so a run starts with them in place.
constexpr std::size_t kLongestText = 15;
// The bytes carry no terminating zero; length alone marks the end, and length 0 means that no text
// has been set yet.
struct Text {
  std::array<char, kLongestText> bytes{};
  std::size_t length = 0;

  // There is no bounds check: the tables are constant expressions, so a text longer than
  // kLongestText fails the build instead of writing past the array.
  constexpr void append(char c) { bytes[length++] = c; }
  constexpr void append(std::string_view text) {
    for (char c : text) append(c);
  }
  // Encodes one code point as one to four UTF-8 bytes, the lead byte first and then six bits per
  // following byte. For example, 0x258C gives E2 96 8C and 0x1FB8F gives F0 9F AE 8F.
  constexpr void appendUtf8(char32_t c) {
    const auto put = [this](char32_t byte) { append(static_cast<char>(byte)); };
    if (c < 0x80) {
      put(c);
    } else if (c < 0x800) {
      put(0xC0 | (c >> 6));
      put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      put(0xE0 | (c >> 12));
      put(0x80 | ((c >> 6) & 0x3F));
      put(0x80 | (c & 0x3F));
    } else {
      put(0xF0 | (c >> 18));
      put(0x80 | ((c >> 12) & 0x3F));
      put(0x80 | ((c >> 6) & 0x3F));
      put(0x80 | (c & 0x3F));
    }
  }
};

using Texts = std::array<Text, 256>;

// Fills the table in three passes whose order matters: plain characters first, then names where no
// plain character stands, then hex codes for what is still empty.
constexpr Texts makePlainTexts() {
  Texts texts{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (isSharedCharacter(byte)) {
      texts[byte].append(static_cast<char>(byte));
    } else if (byte >= 0x41 && byte <= 0x5A) {
      // Unshifted letters are written in lower case, so 0x41 becomes "a"; byteForCharacter turns
      // it back into 0x41.
      texts[byte].append(static_cast<char>(byte - 0x41 + 'a'));
    } else if (byte == 0x5E) {
      texts[byte].append("^");  // the up arrow, as listings write the power operator
    }
  }
  // Walking backwards lets an earlier row overwrite a later one: 0x05 first gets {white}, then
  // {wht}.
  for (auto it = std::rbegin(kNames); it != std::rend(kNames); ++it) {  // the first name wins
    Text& text = texts[it->byte];
    // A text that starts with a brace came from an earlier step of this loop and may be replaced.
    // Any other text is a plain character and stays, so 0x5E keeps "^" and "up arrow" is a name
    // for reading only. The test works because "{" itself is not among the plain characters.
    if (text.length != 0 && text.bytes[0] != '{') continue;
    text = Text{};
    text.append("{");
    text.append(it->name);
    text.append("}");
  }
  constexpr char kDigits[] = "0123456789abcdef";
  // Must come after the names, or named bytes would get a hex code. A byte such as 0x60 has
  // neither character nor name and becomes {$60}, which byteForName can read back.
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (texts[byte].length != 0) continue;
    const char name[] = {'{', '$', kDigits[byte >> 4], kDigits[byte & 15], '}'};
    // The size is passed because the array has no terminating zero.
    texts[byte].append(std::string_view(name, sizeof name));
  }
  return texts;
}

constexpr Texts kPlainTexts = makePlainTexts();

constexpr Texts kUnicodeTexts = [] {
  // Starting from the plain texts keeps letters, control names and hex codes for bytes without a
  // row in kGlyphs; 0xA0, for one, stays {SHIFT-SPACE}.
  Texts texts = kPlainTexts;
  for (const Glyph& glyph : kGlyphs) {
    // Emptied first because appending would otherwise leave the old text in front, such as "^"
    // before the arrow of 0x5E.
    texts[glyph.byte] = Text{};
    texts[glyph.byte].appendUtf8(glyph.character);
  }
  return texts;
}();

// The views point into the table passed in and copy no characters, so that table must outlive
// them. Pass only tables with static storage, as the two calls below do.
constexpr std::array<std::string_view, 256> viewsOf(const Texts& texts) {
  std::array<std::string_view, 256> views{};
  for (std::size_t byte = 0; byte < 256; ++byte)
    views[byte] = std::string_view(texts[byte].bytes.data(), texts[byte].length);
  return views;
}

constexpr std::array<std::string_view, 256> kPlainViews = viewsOf(kPlainTexts);
constexpr std::array<std::string_view, 256> kUnicodeViews = viewsOf(kUnicodeTexts);

// Takes digits of either case, so "f" and "F" both give 15; -1 marks any other character, since 0
// is a valid digit.
constexpr int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The names in lower case in an open-addressed hash table, for lookups while
// reading text: one or two slots are looked at for a name.
constexpr std::size_t kLongestName = 15;
// The name is stored in lower case without a terminating zero, so comparisons must use length.
struct NameSlot {
  std::array<char, kLongestName> name{};
  std::uint8_t length = 0;  // 0: an empty slot
  unsigned char byte = 0;
};

// Must stay larger than the number of names: a probe for an unknown name ends only at an empty
// slot. The names now fill less than half of the slots.
constexpr std::size_t kNameSlots = 512;

// A 32-bit FNV-1a hash reduced to a slot number; the unsigned product is meant to wrap. The caller
// must lower the case first, or the same name would hash to a different slot.
constexpr std::size_t nameHash(std::string_view lowerName) {
  std::uint32_t hash = 2166136261u;
  for (char c : lowerName) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash % kNameSlots;
}

// Built at compile time, so the throw for a repeated name stops the build and cannot happen in a
// running program.
constexpr auto kNameTable = [] {
  std::array<NameSlot, kNameSlots> table{};
  for (const Name& entry : kNames) {
    NameSlot slot;
    for (char c : entry.name) slot.name[slot.length++] = lowerAscii(c);
    const std::string_view lower(slot.name.data(), slot.length);
    std::size_t at = nameHash(lower);
    // On a collision the entry moves to the next free slot, from 511 back to 0. byteForName must
    // step in the same way to find it.
    for (; table[at].length != 0; at = (at + 1) % kNameSlots) {
      // Two entries of one name would make the lookup depend on their order.
      if (std::string_view(table[at].name.data(), table[at].length) == lower) throw "a name given twice";
    }
    slot.byte = entry.byte;
    table[at] = slot;
  }
  return table;
}();

}  // namespace

// An unsigned char cannot exceed the 256 entries, so no range check is needed. The returned view
// points to static storage and stays valid for the whole run.
std::string_view plainText(unsigned char byte) { return kPlainViews[byte]; }

std::string_view unicodeText(unsigned char byte) { return kUnicodeViews[byte]; }

const std::array<std::string_view, 256>& plainTexts() { return kPlainViews; }

const std::array<std::string_view, 256>& unicodeTexts() { return kUnicodeViews; }

// Expects the name without its braces. An empty name matches no entry and gives -1.
int byteForName(std::string_view name) {
  // Hex codes are worked out directly and need no table row: "$A0" gives 10 * 16 + 0 = 160.
  // Anything else starting with "$", such as "$a", goes on to the table and is not found there.
  if (name.size() == 3 && name[0] == '$' && hexDigit(name[1]) >= 0 && hexDigit(name[2]) >= 0)
    return hexDigit(name[1]) * 16 + hexDigit(name[2]);
  char buffer[kLongestName];
  // Has to come before the copy, which would otherwise run past the buffer.
  if (name.size() > sizeof buffer) return -1;  // longer than any name
  for (std::size_t i = 0; i < name.size(); ++i) buffer[i] = lowerAscii(name[i]);
  const std::string_view lower(buffer, name.size());
  // Stops at the first empty slot: had the name been in the table, it would have been placed there
  // at the latest.
  for (std::size_t at = nameHash(lower); kNameTable[at].length != 0; at = (at + 1) % kNameSlots) {
    const NameSlot& slot = kNameTable[at];
    if (std::string_view(slot.name.data(), slot.length) == lower) return slot.byte;
  }
  return -1;
}

// Reads single characters only; names in braces belong to byteForName.
int byteForCharacter(char32_t character) {
  if (character < 0x80) {
    const auto c = static_cast<unsigned>(character);
    // Both cases give the same byte, so "a" and "A" are 0x41; the shifted letters 0xC1-0xDA are
    // reached through their graphics or names instead.
    if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a' + 0x41);
    if ((c >= 'A' && c <= 'Z') || isSharedCharacter(c) || c == '^') return static_cast<int>(c);
    // ASCII characters without a PETSCII counterpart end here, for example the backslash, the
    // underscore and the braces.
    return -1;
  }
  // A linear search suffices for this short table; the pound sign 0x00A3, for example, gives 0x5C.
  for (const Glyph& glyph : kGlyphs)
    if (glyph.character == character) return glyph.byte;
  return -1;
}

}  // namespace petscii
