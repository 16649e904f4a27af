// The token and character tables of the listing export, built from the table
// text below and the entries no table text holds (control codes, letter case,
// the reverse codes, PETSCII's repeated codes), with the load-time consistency
// check.
#include "diskmon/tables.h"

#include <array>
#include <string>
#include <string_view>

#include "diskmon/texts.h"
#include "platform/dos/dos.h"
#include "platform/program/program.h"

namespace diskmon {
namespace {

constexpr std::string_view kEndOfTokens = "ENDOFTOKENS";
constexpr std::string_view kEndOfCharacters = "ENDOFTOKENS2";

// Each entry: the code in two hex digits, a blank, the table number (2 for a
// keyword, 1 for a character), a blank, the text. No entry has a blank at
// either end or a comma, so blanks, commas and a few punctuation bytes are
// written "&Hxx" in the character section.
// clang-format off
constexpr std::string_view kTableText[] = {
    // Keyword tokens.
    "80 2 END", "81 2 FOR", "82 2 NEXT", "83 2 DATA", "84 2 INPUT#", "85 2 INPUT", "86 2 DIM",
    "87 2 READ", "88 2 LET", "89 2 GOTO", "8A 2 RUN", "8B 2 IF", "8C 2 RESTORE", "8D 2 GOSUB",
    "8E 2 RETURN", "8F 2 REM", "90 2 STOP", "91 2 ON", "92 2 WAIT", "93 2 LOAD", "94 2 SAVE",
    "95 2 VERIFY", "96 2 DEF", "97 2 POKE", "98 2 PRINT#", "99 2 PRINT", "9A 2 CONT", "9B 2 LIST",
    "9C 2 CLR", "9D 2 CMD", "9E 2 SYS", "9F 2 OPEN", "A0 2 CLOSE", "A1 2 GET", "A2 2 NEW",
    "A3 2 TAB(", "A4 2 TO", "A5 2 FN", "A6 2 SPC(", "A7 2 THEN", "A8 2 NOT", "A9 2 STEP",
    "AA 2 +", "AB 2 -", "AC 2 *", "AD 2 /", "AE 2 ^", "AF 2 AND", "B0 2 OR", "B1 2 >", "B2 2 =",
    "B3 2 <", "B4 2 SGN", "B5 2 INT", "B6 2 ABS", "B7 2 USR", "B8 2 FRE", "B9 2 POS", "BA 2 SQR",
    "BB 2 RND", "BC 2 LOG", "BD 2 EXP", "BE 2 COS", "BF 2 SIN", "C0 2 TAN", "C1 2 ATN",
    "C2 2 PEEK", "C3 2 LEN", "C4 2 STR$", "C5 2 VAL", "C6 2 ASC", "C7 2 CHR$", "C8 2 LEFT$",
    "C9 2 RIGHT$", "CA 2 MID$", "FF 2 \xE3",
    kEndOfTokens,
    // Characters inside quotes: control codes, colours and cursor moves.
    "00 1", "01 1", "02 1", "03 1", "04 1",
    "05 1 \";: COLOR 15:fore=15: PRINT \"",
    "06 1", "07 1", "08 1", "09 1", "0A 1", "0B 1", "0C 1",
    "0D 1 \"+CHR$(13)+\"",
    "0E 1", "0F 1", "10 1",
    "11 1 \"+CHR$(10)+\"",
    "13 1 \"+CHR$(11)+\"",
    "14 1 \"+CHR$(29)+\" \"+CHR$(29)+\"",
    "15 1", "16 1", "17 1", "18 1", "19 1", "1A 1", "1B 1",
    "1C 1 \";:COLOR 4:fore=4:PRINT \"",
    "1D 1 \"+CHR$(28)+\"",
    "1E 1 \";:COLOR 2:fore=2:PRINT \"",
    "1F 1 \";:COLOR 1:fore=1:PRINT \"",
    // Plain characters.
    "20 1 &h20", "21 1 !", "22 1 &H22", "23 1 #", "24 1 $", "25 1 %", "26 1 &", "27 1 '",
    "28 1 (", "29 1 )", "2A 1 *", "2B 1 +", "2C 1 &H2C", "2D 1 -", "2E 1 &H2E", "2F 1 /",
    "30 1 0", "31 1 1", "32 1 2", "33 1 3", "34 1 4", "35 1 5", "36 1 6", "37 1 7",
    "38 1 8", "39 1 9", "3A 1 &H3A", "3B 1 &H3B", "3C 1 <", "3D 1 =", "3E 1 >", "3F 1 ?",
    "40 1 @", "41 1 A", "42 1 B", "43 1 C", "44 1 D", "45 1 E", "46 1 F", "47 1 G",
    "48 1 H", "49 1 I", "4A 1 J", "4B 1 K", "4C 1 L", "4D 1 M", "4E 1 N", "4F 1 O",
    "50 1 P", "51 1 Q", "52 1 R", "53 1 S", "54 1 T", "55 1 U", "56 1 V", "57 1 W",
    "58 1 X", "59 1 Y", "5A 1 Z", "5B 1 [", "5C 1 \x9C", "5D 1 ]", "5E 1 &H18", "5F 1 &H1B",
    // Graphic characters, as the nearest code page 437 shapes.
    "60 1 \xC4", "61 1 &H06", "62 1 \xB3", "63 1 \xC4", "64 1 \xC4", "65 1 \xC4", "66 1 \xC4",
    "67 1 \xB3", "68 1 \xB3", "69 1 \xBF", "6A 1 \xC0", "6B 1 \xD9", "6C 1 \xC0", "6D 1 \\",
    "6E 1 /", "6F 1 \xDA", "70 1 \xBF", "71 1 &H08", "72 1 _", "73 1 &H03", "74 1 \xB3",
    "75 1 \xDA", "76 1 X", "77 1 O", "78 1 &H05", "79 1 \xB3", "7A 1 &H04", "7B 1 \xC5",
    "7C 1 \xDD", "7D 1 \xB3", "7E 1 \xE3", "7F 1 *",
    // Shifted control codes, colours and cursor moves.
    "80 1",
    "81 1 \";:COLOR 6:fore=6: PRINT \"",
    "82 1", "83 1", "84 1", "85 1", "86 1", "87 1", "88 1", "89 1", "8A 1", "8B 1", "8C 1",
    "8D 1 \"+ CHR$(13) +\"",
    "8E 1", "8F 1",
    "90 1 \";:COLOR 0:fore=0: PRINT \"",
    "91 1 \"+CHR$(30)+\"",
    "93 1 \"+ CHR$(12)+ \"",
    "94 1",
    "95 1 \";:COLOR 6:fore=6: PRINT \"",
    "96 1 \";:COLOR 12:fore=12: PRINT \"",
    "97 1 \";:COLOR 7:fore=7: PRINT \"",
    "98 1 \";:COLOR 7:fore=7: PRINT \"",
    "99 1 \";:COLOR 10:fore=10: PRINT \"",
    "9A 1 \";:COLOR 9:fore=9: PRINT \"",
    "9B 1 \";:COLOR 7:fore=7: PRINT \"",
    "9C 1 \";:COLOR 5:fore=5: PRINT \"",
    "9D 1 \"+ CHR$(29) +\"",
    "9E 1 \";:COLOR 14:fore=14: PRINT \"",
    "9F 1 \";:COLOR 3:fore=3: PRINT \"",
    // Shifted graphic characters.
    "A0 1 &h20", "A1 1 \xDD", "A2 1 \xDC", "A3 1 \xC4", "A4 1 \xC4", "A5 1 \xB3", "A6 1 \xB0",
    "A7 1 \xB3", "A8 1 \xDC", "A9 1 /", "AA 1 \xB3", "AB 1 \xC3", "AC 1 \xDA", "AD 1 \xC0",
    "AE 1 \xBF", "AF 1 _", "B0 1 \xDA", "B1 1 \xC1", "B2 1 \xC2", "B3 1 \xB4", "B4 1 \xDD",
    "B5 1 \xDD", "B6 1 \xDE", "B7 1 \xC4", "B8 1 \xC4", "B9 1 \xDC", "BA 1 \xD9", "BB 1 \xB1",
    "BC 1 \xB1", "BD 1 \xB1", "BE 1 \xB1", "BF 1 \xB1",
    kEndOfCharacters,
};
// clang-format on

// The two reverse codes have no entry: their fragments hold commas.
constexpr std::string_view kReverseOn = "\";: COLOR back,fore:SWAP back,fore: PRINT \"";
constexpr std::string_view kReverseOff = "\";:COLOR back,fore: SWAP back,fore: PRINT \"";

constexpr int kKindPlain = 1;

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Hex digits from the start up to the first other character, as a byte.
unsigned char hexValue(std::string_view digits) {
  unsigned value = 0;
  for (char c : digits) {
    const int d = hexDigit(c);
    if (d < 0) break;
    value = (value * 16 + static_cast<unsigned>(d)) & 0xFF;
  }
  return static_cast<unsigned char>(value);
}

struct TableEntry {
  unsigned char code;
  std::int16_t number;
  std::string_view text;
};

TableEntry parseEntry(std::string_view entry) {
  TableEntry parsed{};
  parsed.code = hexValue(entry.substr(0, 2));
  if (entry.size() >= 4 && entry[3] >= '0' && entry[3] <= '9')
    parsed.number = static_cast<std::int16_t>(entry[3] - '0');
  if (entry.size() > 5) parsed.text = entry.substr(5);
  return parsed;
}

std::string characterText(std::string_view text) {
  if (text.size() >= 2 && text[0] == '&' && (text[1] == 'H' || text[1] == 'h'))
    return std::string(1, static_cast<char>(hexValue(text.substr(2))));
  return std::string(text);
}

void setFixedTokens(ListingTables& tables) {
  for (int code = 0; code < 256; ++code) {
    tables.tokenText[code].clear();
    tables.tokenKind[code] = 0;
    tables.fragment[code].clear();
    tables.fragmentMark[code] = 0;
  }
  tables.tokenKind[0] = kKindPlain;
  for (int code = 1; code <= 31; ++code) tables.tokenText[code] = std::string{'^', static_cast<char>(code + 64)};
  for (int code = 32; code <= 95; ++code) {
    tables.tokenText[code] = std::string(1, static_cast<char>(code));
    tables.tokenKind[code] = kKindPlain;
  }
  // Outside quotes the C64 shows unshifted letters as capitals and shifted
  // ones as small letters; the PC listing spells them the other way round.
  for (int code = 65; code <= 90; ++code) tables.tokenText[code] = std::string(1, static_cast<char>(code + 32));
  for (int code = 97; code <= 122; ++code) {
    tables.tokenText[code] = std::string(1, static_cast<char>(code - 32));
    tables.tokenKind[code] = kKindPlain;
  }
}

void setFixedCharacters(ListingTables& tables) {
  tables.fragment[0x12] = kReverseOn;
  tables.fragmentMark[0x12] = 1;
  tables.fragment[0x92] = kReverseOff;
  tables.fragmentMark[0x92] = 1;
  // PETSCII repeats these characters under higher codes.
  auto copy = [&tables](int to, int from) {
    tables.fragment[to] = tables.fragment[from];
    tables.fragmentMark[to] = tables.fragmentMark[from];
  };
  for (int code = 0xC0; code <= 0xDF; ++code) copy(code, code - 0x60);
  for (int code = 0xE0; code <= 0xFE; ++code) copy(code, code - 0x40);
  copy(0xFF, 0x7E);
}

}  // namespace

std::span<const std::string_view> builtInTableText() { return kTableText; }

bool buildTokenTables(std::span<const std::string_view> tableText, ListingTables& tables) {
  setFixedTokens(tables);
  std::size_t next = 0;
  for (; next < tableText.size() && tableText[next] != kEndOfTokens; ++next) {
    const TableEntry entry = parseEntry(tableText[next]);
    if (tables.tokenKind[entry.code] == kKindPlain) return false;
    tables.tokenKind[entry.code] = entry.number;
    tables.tokenText[entry.code] = entry.text;
  }
  if (next < tableText.size()) ++next;  // past the token section's end marker
  for (; next < tableText.size() && tableText[next] != kEndOfCharacters; ++next) {
    const TableEntry entry = parseEntry(tableText[next]);
    if (tables.fragmentMark[entry.code] >= 1) return false;
    tables.fragmentMark[entry.code] = entry.number;
    tables.fragment[entry.code] = characterText(entry.text);
  }
  setFixedCharacters(tables);
  return true;
}

void loadTokenTables(ListingTables& tables, console::Screen& screen) {
  loadTokenTables(tables, screen, builtInTableText());
}

void loadTokenTables(ListingTables& tables, console::Screen& screen, std::span<const std::string_view> tableText) {
  if (buildTokenTables(tableText, tables)) return;
  console::writeText(screen, text::kTokenConflict, true);
  throw dos::ProgramExit{1, std::string(text::kTokenConflict)};
}

}  // namespace diskmon
