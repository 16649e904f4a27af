// The token and character tables of the listing export: the built-in table
// text, the tables it gives, and the load-time consistency check.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "diskmon/tables.h"
#include "diskmon/texts.h"
#include "platform/dos/dos.h"
#include "platform/program/program.h"
#include "platform/screen/console.h"
#include "platform/screen/console_testing.h"

namespace {

using diskmon::ListingTables;

// "20 31 0D" -> the three bytes.
std::string hexBytes(std::string_view hex) {
  std::string bytes;
  // Each step passes two digits and one separator. "20 31 0D" has 8 characters, so i takes 0, 3
  // and 6, and the last pair needs no blank after it.
  for (std::size_t i = 0; i < hex.size(); i += 3)
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return bytes;
}

// The length is given, so one(0) is a string holding one NUL byte and differs from an empty
// string.
std::string one(int byte) { return std::string(1, static_cast<char>(byte)); }

ListingTables builtInTables() {
  ListingTables tables;
  // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that gives
  // a value.
  EXPECT_TRUE(diskmon::buildTokenTables(diskmon::builtInTableText(), tables));
  return tables;
}

// An entry is two upper-case hex digits, a blank, a kind digit and, optionally, a blank and the
// text, as in "80 2 END". The kind digit must be 2 in the token section and 1 in the character
// section.
TEST(TableText, HasTheTwoSectionsInOrderAndNoBlankOrCommaAtAnEntrysEdge) {
  const auto text = diskmon::builtInTableText();
  std::vector<int> tokenCodes, characterCodes;
  int section = 0;
  for (std::string_view entry : text) {
    if (entry == "ENDOFTOKENS" || entry == "ENDOFTOKENS2") {
      ++section;
      continue;
    }
    // Stops the test before the fixed positions 2 and 3 are read from an entry that is too short.
    ASSERT_GE(entry.size(), 4u) << entry;
    EXPECT_NE(entry.back(), ' ') << entry;
    EXPECT_EQ(entry.find(','), std::string_view::npos) << entry;
    EXPECT_EQ(entry.substr(0, 2).find_first_not_of("0123456789ABCDEF"), std::string_view::npos) << entry;
    EXPECT_EQ(entry[2], ' ');
    EXPECT_EQ(entry[3], section == 0 ? '2' : '1') << entry;
    // A four-character entry such as "0A 2" is allowed and stands for an empty text.
    if (entry.size() > 4) {
      EXPECT_EQ(entry[4], ' ');
      EXPECT_NE(entry[5], ' ') << entry;
    }
    (section == 0 ? tokenCodes : characterCodes).push_back(std::stoi(std::string(entry.substr(0, 2)), nullptr, 16));
  }
  // With exactly two markers counted and ENDOFTOKENS2 last, no entry can follow the character
  // section.
  EXPECT_EQ(text.back(), "ENDOFTOKENS2");
  EXPECT_EQ(section, 2);

  // Comparing whole vectors checks order, gaps and duplicates at once: 75 keyword codes plus 0xFF,
  // and 192 character codes less 0x12 and 0x92. Those two have no entry, yet a later test expects
  // fragments for them, so loading must supply them.
  std::vector<int> expectedTokens, expectedCharacters;
  for (int code = 0x80; code <= 0xCA; ++code) expectedTokens.push_back(code);
  expectedTokens.push_back(0xFF);
  for (int code = 0x00; code <= 0xBF; ++code)
    if (code != 0x12 && code != 0x92) expectedCharacters.push_back(code);
  EXPECT_EQ(tokenCodes, expectedTokens);
  EXPECT_EQ(characterCodes, expectedCharacters);
}

TEST(TableText, WritesTheHexFormForExactlyTheListedCodes) {
  std::vector<std::string> hexForms;
  bool characters = false;
  for (std::string_view entry : diskmon::builtInTableText()) {
    if (entry == "ENDOFTOKENS") characters = true;
    // The size test makes sure both characters of the prefix exist, so a lone "&" as text is not
    // taken for a hex form.
    if (characters && entry.size() > 6 && (entry.substr(5, 2) == "&H" || entry.substr(5, 2) == "&h"))
      hexForms.push_back(std::string(entry.substr(0, 2)) + " " + std::string(entry.substr(5)));
  }
  // The case of the "h" is kept as written in the table. Blank and comma need the hex form, since
  // the test above forbids a blank at an entry's end and a comma anywhere; "5E &H18" instead gives
  // a code a different byte.
  const std::vector<std::string> expected = {"20 &h20", "22 &H22", "2C &H2C", "2E &H2E", "3A &H3A",
                                             "3B &H3B", "5E &H18", "5F &H1B", "61 &H06", "71 &H08",
                                             "73 &H03", "78 &H05", "7A &H04", "A0 &h20"};
  EXPECT_EQ(hexForms, expected);
}

TEST(TokenTable, KeywordsOfTheTokenSection) {
  const ListingTables tables = builtInTables();
  std::string keywords;
  // The keywords are joined in code order, so a missing or shifted one shows in a single
  // comparison. END is 0x80, PRINT is 0x99 and MID$ is 0xCA.
  for (int code = 0x80; code <= 0xCA; ++code) {
    EXPECT_EQ(tables.tokenKind[code], 2) << code;
    keywords += tables.tokenText[code] + " ";
  }
  EXPECT_EQ(keywords,
            "END FOR NEXT DATA INPUT# INPUT DIM READ LET GOTO RUN IF RESTORE GOSUB RETURN REM STOP ON WAIT "
            "LOAD SAVE VERIFY DEF POKE PRINT# PRINT CONT LIST CLR CMD SYS OPEN CLOSE GET NEW TAB( TO FN "
            "SPC( THEN NOT STEP + - * / ^ AND OR > = < SGN INT ABS USR FRE POS SQR RND LOG EXP COS SIN "
            "TAN ATN PEEK LEN STR$ VAL ASC CHR$ LEFT$ RIGHT$ MID$ ");
}

// One range of codes of the token table and what each code holds.
struct TokenRange {
  int first, last;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  std::string (*text)(int code);
  int kind;
};

// The ranges include both ends and cover every code but 0x80 to 0xCA, which the keyword test
// checks. Kind 2 marks keywords and 1 the plain characters; 0 is expected for control codes and
// for codes without a text. Code 0 is the exception, with kind 1 and an empty text.
TEST(TokenTable, EveryCodeAfterLoading) {
  const ListingTables tables = builtInTables();
  const TokenRange ranges[] = {
      {0x00, 0x00, [](int) { return std::string(); }, 1}, {0x01, 0x1F, [](int c) { return "^" + one(c + 64); }, 0},
      {0x20, 0x40, [](int c) { return one(c); }, 1},      {0x41, 0x5A, [](int c) { return one(c + 32); }, 1},
      {0x5B, 0x5F, [](int c) { return one(c); }, 1},      {0x60, 0x60, [](int) { return std::string(); }, 0},
      {0x61, 0x7A, [](int c) { return one(c - 32); }, 1}, {0x7B, 0x7F, [](int) { return std::string(); }, 0},
      {0xCB, 0xFE, [](int) { return std::string(); }, 0}, {0xFF, 0xFF, [](int) { return one(0xE3); }, 2},
  };
  for (const TokenRange& range : ranges)
    for (int code = range.first; code <= range.last; ++code) {
      EXPECT_EQ(tables.tokenText[code], range.text(code)) << "code " << code;
      EXPECT_EQ(tables.tokenKind[code], range.kind) << "code " << code;
    }
  // Fixed results beside the computed ones, so that a slip in the lambdas would show: 1 + 64 is
  // "A", 27 + 64 is "[" and 31 + 64 is "_".
  EXPECT_EQ(tables.tokenText[1], "^A");
  EXPECT_EQ(tables.tokenText[27], "^[");
  EXPECT_EQ(tables.tokenText[31], "^_");
}

TEST(CharacterTable, PlainAndOneByteFragments) {
  const ListingTables tables = builtInTables();
  for (int code = 0x20; code <= 0x5D; ++code) {
    // 0x5C is the one code in this run that does not stand for itself; it is checked on its own
    // below.
    if (code == 0x5C) continue;
    EXPECT_EQ(tables.fragment[code], one(code)) << code;
  }
  EXPECT_EQ(tables.fragment[0x5C], one(0x9C));
  EXPECT_EQ(tables.fragment[0x5E], one(0x18));
  EXPECT_EQ(tables.fragment[0x5F], one(0x1B));

  const std::string graphics60 =
      hexBytes("C4 06 B3 C4 C4 C4 C4 B3 B3 BF C0 D9 C0 5C 2F DA BF 08 5F 03 B3 DA 58 4F 05 B3 04 C5 DD B3 E3 2A");
  const std::string graphicsA0 =
      hexBytes("20 DD DC C4 C4 B3 B0 B3 DC 2F B3 C3 DA C0 BF 5F DA C1 C2 B4 DD DD DE C4 C4 DC D9 B1 B1 B1 B1 B1");
  // Each string holds 32 bytes, for 0x60 to 0x7F and 0xA0 to 0xBF. For k = 1 the codes are 0x61,
  // giving 06, and 0xA1, giving DD.
  for (int k = 0; k < 32; ++k) {
    EXPECT_EQ(tables.fragment[0x60 + k], one(static_cast<unsigned char>(graphics60[k]))) << 0x60 + k;
    EXPECT_EQ(tables.fragment[0xA0 + k], one(static_cast<unsigned char>(graphicsA0[k]))) << 0xA0 + k;
  }
}

TEST(CharacterTable, EmptyFragments) {
  const ListingTables tables = builtInTables();
  std::vector<int> empty;
  // Going through all 256 codes also proves that no code outside the list is empty. These 37 codes
  // and the 27 with program text in the next test make up 0x00 to 0x1F and 0x80 to 0x9F.
  for (int code = 0; code < 256; ++code)
    if (tables.fragment[code].empty()) empty.push_back(code);
  std::vector<int> expected;
  for (int code : {0x00, 0x01, 0x02, 0x03, 0x04, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0E,
                   0x0F, 0x10, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x80, 0x82, 0x83, 0x84,
                   0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8E, 0x8F, 0x94})
    expected.push_back(code);
  EXPECT_EQ(empty, expected);
}

// These fragments stand inside a quoted string: the first quote closes it, the code between runs,
// and the last quote opens it again. With 0x0D between AB and CD, the listing reads
// "AB"+CHR$(13)+"CD".
TEST(CharacterTable, ProgramTextFragmentsBetweenDoubleQuotes) {
  const ListingTables tables = builtInTables();
  const struct {
    int code;
    std::string_view inner;
  } cases[] = {
      {0x05, ";: COLOR 15:fore=15: PRINT "},
      {0x0D, "+CHR$(13)+"},
      {0x11, "+CHR$(10)+"},
      {0x12, ";: COLOR back,fore:SWAP back,fore: PRINT "},
      {0x13, "+CHR$(11)+"},
      {0x1C, ";:COLOR 4:fore=4:PRINT "},
      {0x1D, "+CHR$(28)+"},
      {0x1E, ";:COLOR 2:fore=2:PRINT "},
      {0x1F, ";:COLOR 1:fore=1:PRINT "},
      {0x81, ";:COLOR 6:fore=6: PRINT "},
      {0x8D, "+ CHR$(13) +"},
      {0x90, ";:COLOR 0:fore=0: PRINT "},
      {0x91, "+CHR$(30)+"},
      {0x92, ";:COLOR back,fore: SWAP back,fore: PRINT "},
      {0x93, "+ CHR$(12)+ "},
      {0x95, ";:COLOR 6:fore=6: PRINT "},
      {0x96, ";:COLOR 12:fore=12: PRINT "},
      {0x97, ";:COLOR 7:fore=7: PRINT "},
      {0x98, ";:COLOR 7:fore=7: PRINT "},
      {0x99, ";:COLOR 10:fore=10: PRINT "},
      {0x9A, ";:COLOR 9:fore=9: PRINT "},
      {0x9B, ";:COLOR 7:fore=7: PRINT "},
      {0x9C, ";:COLOR 5:fore=5: PRINT "},
      {0x9D, "+ CHR$(29) +"},
      {0x9E, ";:COLOR 14:fore=14: PRINT "},
      {0x9F, ";:COLOR 3:fore=3: PRINT "},
  };
  // `inner` leaves out the outer quotes, which are added here. Blanks count, so "+CHR$(13)+" for
  // 0x0D and "+ CHR$(13) +" for 0x8D are different texts.
  for (const auto& c : cases) EXPECT_EQ(tables.fragment[c.code], "\"" + std::string(c.inner) + "\"") << c.code;
  // Written out whole because it holds a quoted blank of its own between the two CHR$ calls.
  EXPECT_EQ(tables.fragment[0x14], "\"+CHR$(29)+\" \"+CHR$(29)+\"");
}

TEST(CharacterTable, DuplicateCodesCopyTheirOriginals) {
  const ListingTables tables = builtInTables();
  // 0xC0 to 0xDF repeat 0x60 to 0x7F, and 0xE0 to 0xFE repeat 0xA0 to 0xBE. 0xFF breaks the
  // pattern: it holds the byte of 0x7E, not that of 0xBF.
  for (int code = 0xC0; code <= 0xDF; ++code) EXPECT_EQ(tables.fragment[code], tables.fragment[code - 0x60]) << code;
  for (int code = 0xE0; code <= 0xFE; ++code) EXPECT_EQ(tables.fragment[code], tables.fragment[code - 0x40]) << code;
  EXPECT_EQ(tables.fragment[0xFF], one(0xE3));
  // Every code ends up defined: by its entry, as a reverse code or as a copy.
  for (int code = 0; code < 256; ++code) EXPECT_EQ(tables.fragmentMark[code], 1) << code;
}

TEST(ListingTables, EdgeCodesInBothTables) {
  const ListingTables tables = builtInTables();
  // Letters swap case outside quotes; inside, 0x61 is a graphic character.
  EXPECT_EQ(tables.tokenText[0x41], "a");
  EXPECT_EQ(tables.tokenText[0x61], "A");
  EXPECT_EQ(tables.fragment[0x41], "A");
  EXPECT_EQ(tables.fragment[0x61], one(0x06));
  EXPECT_EQ(tables.tokenText[0x22], "\"");
  EXPECT_EQ(tables.fragment[0x22], "\"");
  EXPECT_EQ(tables.tokenText[0xFF], one(0xE3));
  EXPECT_EQ(tables.tokenKind[0xFF], 2);
  EXPECT_EQ(tables.fragment[0xFF], one(0xE3));
  // 0xCB is the C64 token for GO, which has no keyword here.
  EXPECT_TRUE(tables.tokenText[0xCB].empty());
}

// A table text: the given token and character entries with both end markers.
std::vector<std::string_view> tableText(std::vector<std::string_view> tokens,
                                        std::vector<std::string_view> characters) {
  // The views are copied, not the characters, so the entries must outlive the result; the string
  // literals passed by these tests do.
  std::vector<std::string_view> text = std::move(tokens);
  text.push_back("ENDOFTOKENS");
  text.insert(text.end(), characters.begin(), characters.end());
  text.push_back("ENDOFTOKENS2");
  return text;
}

// A keyword clashes with a code that already has a plain character: 0x00, 0x20 to 0x5F and 0x61 to
// 0x7A. A repeated keyword is accepted but a repeated character is not, even with other entries
// between. Texts of one or two entries pass, so the check does not ask for a complete table.
TEST(ListingTables, ConsistencyCheckOfTableTexts) {
  const struct {
    std::string_view name;
    std::vector<std::string_view> tokens, characters;
    bool consistent;
  } cases[] = {
      {"keyword on a plain letter", {"41 2 X"}, {}, false},
      {"keyword on code 0", {"00 2 X"}, {}, false},
      {"keyword on a blank", {"20 2 X"}, {}, false},
      {"keyword on 0x5F", {"5F 2 X"}, {}, false},
      {"keyword on a shifted letter", {"61 2 X"}, {}, false},
      {"keyword on 0x7A", {"7A 2 X"}, {}, false},
      {"keyword on a control code", {"01 2 X", "1F 2 Y"}, {}, true},
      {"keyword on 0x60 and 0x7B", {"60 2 X", "7B 2 Y"}, {}, true},
      {"keyword on 0xFF", {"FF 2 X"}, {}, true},
      {"keyword twice", {"80 2 X", "80 2 Y"}, {}, true},
      {"character twice", {}, {"41 1 A", "41 1 B"}, false},
      {"character twice among others", {}, {"41 1 A", "42 1 B", "41 1 C"}, false},
      {"characters once each", {}, {"41 1 A", "42 1 B"}, true},
  };
  for (const auto& c : cases) {
    // New tables for each case, so that no result depends on entries left by the case before.
    ListingTables tables;
    EXPECT_EQ(diskmon::buildTokenTables(tableText(c.tokens, c.characters), tables), c.consistent) << c.name;
  }
}

TEST(ListingTables, LaterKeywordWinsAndHexTextsBecomeOneByte) {
  ListingTables tables;
  // Covers an overwritten keyword, a keyword entry without text that still gets kind 2, and both
  // spellings of the hex prefix: &h41 gives "A" and &HFF the byte 0xFF. The lone "&" stays as it
  // is.
  ASSERT_TRUE(diskmon::buildTokenTables(tableText({"80 2 X", "80 2 YY", "0A 2"}, {"30 1 &h41", "31 1 &HFF", "32 1 &"}),
                                        tables));
  EXPECT_EQ(tables.tokenText[0x80], "YY");
  EXPECT_EQ(tables.tokenText[0x0A], "");
  EXPECT_EQ(tables.tokenKind[0x0A], 2);
  EXPECT_EQ(tables.fragment[0x30], "A");
  EXPECT_EQ(tables.fragment[0x31], one(0xFF));
  EXPECT_EQ(tables.fragment[0x32], "&");
}

TEST(ListingTables, ConflictWritesTheMessageAndEndsTheProgram) {
  ListingTables tables;
  console::Screen screen;
  // Colours 4 on 1 are set first so that the cell checks below can tell that the message was
  // written in the screen's current colours.
  console::setColours(screen, 4, 1);
  console::clearScreen(screen);
  try {
    diskmon::loadTokenTables(tables, screen, tableText({"41 2 X"}, {}));
    // Reached only if loadTokenTables returns; the conflict must leave it through the ProgramExit
    // caught below.
    FAIL() << "no conflict reported";
  } catch (const dos::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 1);
    EXPECT_EQ(exit.report, diskmon::text::kTokenConflict);
  }
  EXPECT_EQ(console::rowText(screen, 1, 1, 15), diskmon::text::kTokenConflict);
  EXPECT_EQ(console::cellAt(screen, 1, 1).foreground, 4);
  EXPECT_EQ(console::cellAt(screen, 1, 1).background, 1);
  // The cursor ends at the start of the next row, so the message is followed by a line break.
  EXPECT_EQ(screen.row, 2);
  EXPECT_EQ(screen.column, 1);
}

TEST(ListingTables, BuiltInTextLoadsWithoutConflict) {
  ListingTables tables;
  console::Screen screen;
  // A copy taken before loading, to show that a successful load leaves the screen's cells
  // untouched.
  const console::Screen before = screen;
  EXPECT_NO_THROW(diskmon::loadTokenTables(tables, screen));
  EXPECT_EQ(screen.cells, before.cells);
  EXPECT_EQ(tables.tokenText[0x99], "PRINT");
}

}  // namespace
