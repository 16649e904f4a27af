// The BASIC listing export: the walk through stored programs (exact bytes),
// a real program tokenised here from its text (golden listing), and the
// export command on a scratch drive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/container.h"
#include "diskmon/export.h"
#include "diskmon/filetable.h"
#include "diskmon/monitor.h"
#include "diskmon/state.h"
#include "diskmon/tables.h"
#include "diskmon/texts.h"
#include "platform/dos/dos.h"
#include "platform/program/program.h"
#include "platform/screen/console.h"
#include "platform/screen/console_testing.h"
#include "tests/basic_v2_keywords.h"
#include "tests/scratch_drive.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;
using orvex::test::readHostFile;
using orvex::test::writeHostFile;

// "20 31 0D" -> the three bytes.
Bytes hexBytes(std::string_view hex) {
  // Pairs must stand apart, since the stream splits only at white space: "2031" would be read as
  // one number and cut to its low byte 31. An empty string yields no pair and so no bytes, which
  // the case without container data uses.
  Bytes bytes;
  std::istringstream in{std::string(hex)};
  std::string pair;
  while (in >> pair) bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
  return bytes;
}

// The reverse of hexBytes, in the form the case tables are written in: upper case, one blank
// between pairs, none at the end. Comparing this form keeps a mismatch readable when the bytes are
// control codes.
std::string hexOf(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string hex;
  // The unsigned loop variable matters: as a signed char, 0x99 would be negative and the shift
  // below would index in front of the digits.
  for (unsigned char b : bytes) {
    if (!hex.empty()) hex += ' ';
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

// Built on the first call and shared by reference from then on, so a failed build is reported in
// whichever test asks first. The expectation does not stop that test.
const diskmon::ListingTables& tables() {
  static const diskmon::ListingTables loaded = [] {
    diskmon::ListingTables t;
    EXPECT_TRUE(diskmon::buildTokenTables(diskmon::builtInTableText(), t));
    return t;
  }();
  return loaded;
}

// A container holding `program` (the bytes after the load address).
Bytes containerWith(const Bytes& program, std::string_view name = "TEST") {
  // The size passed on is that of the program itself, so header and data agree here. A test that
  // wants them to disagree shortens the returned bytes afterwards.
  return orvex::test::containerBytes(name, 0x82, static_cast<std::int32_t>(program.size()), program);
}

// The export done purely in memory. The tests on the scratch drive take its result as the expected
// content of the file they write, so a change in the walk shows in both places at once. The span
// only views the caller's bytes and copies nothing.
std::string exportOf(const Bytes& containerBytes) {
  return diskmon::exportProgram(
      tables(), std::span(reinterpret_cast<const unsigned char*>(containerBytes.data()), containerBytes.size()));
}

// One stored line: its number and tokenised text (without the zero byte).
struct StoredLine {
  // Only the low 16 bits reach the stored program, so 65535 is the highest number that survives
  // storedProgram.
  unsigned number;
  Bytes text;
};

// The program as the C64 stores it at 0x0801: link, number, text, 0 per
// line, then the two zero bytes of the end link.
Bytes storedProgram(const std::vector<StoredLine>& lines) {
  Bytes program;
  unsigned address = 0x0801;
  for (const StoredLine& line : lines) {
    // The link names the address just behind this line: two bytes of link, two of number, the text
    // and its zero. A first line with six bytes of text gives 0x0801 + 11 = 0x080C, stored as 0C
    // 08.
    address += 2 + 2 + static_cast<unsigned>(line.text.size()) + 1;
    program += static_cast<char>(address & 0xFF);
    // The cast keeps bits 8 to 15 only, so links wrap at 64 KiB: after one line of 70000 bytes the
    // address is 72054, or 0x11976, and the link is stored as 76 19. The walk does not follow
    // links, so a wrapped one does no harm as long as it is not zero.
    program += static_cast<char>(address >> 8);
    program += static_cast<char>(line.number & 0xFF);
    program += static_cast<char>(line.number >> 8);
    program += line.text;
    // This zero is what ends the line for the walk, so a text that holds a zero byte itself would
    // be split there.
    program += '\0';
  }
  return program + Bytes(2, '\0');
}

// ------------------------------------------------------------ the walk ---

TEST(ExportWalk, TheThreeExampleLinesExactly) {
  // Each stored line starts with its number, low byte first, and leaves out the link, which
  // storedProgram adds. The listings are in hex because every blank counts.
  const struct {
    std::string_view stored, listing;
  } cases[] = {
      {"0A 00 99 20 22 48 49 22", "20 31 30 20 20 50 52 49 4E 54 20 20 22 48 49 22 0D 0A"},
      {"14 00 99 20 22 1C 41 22",
       "20 32 30 20 20 50 52 49 4E 54 20 20 22 22 3B 3A 43 4F 4C 4F 52 20 34 3A 66 6F 72 65 3D 34 3A 50 52 49 4E 54 "
       "20 22 41 22 0D 0A"},
      {"1E 00 41 B2 31", "20 33 30 20 61 20 3D 20 31 0D 0A"},
  };
  // Collects the single listings one after the other. A line's listing does not depend on its
  // neighbours, so this is also what the three lines must give as one program.
  Bytes all, allListing;
  for (const auto& c : cases) {
    const Bytes line = hexBytes(c.stored);
    // Low byte plus 256 times the high byte: 0A 00 is 10. Without the casts to unsigned char, a
    // byte from 0x80 up would count as negative where char is signed. The text starts behind these
    // two bytes.
    const StoredLine stored{static_cast<unsigned char>(line[0]) + 256u * static_cast<unsigned char>(line[1]),
                            line.substr(2)};
    EXPECT_EQ(hexOf(exportOf(containerWith(storedProgram({stored})))), c.listing);
    allListing += hexBytes(c.listing);
  }
  std::vector<StoredLine> three;
  for (const auto& c : cases) {
    const Bytes line = hexBytes(c.stored);
    three.push_back({static_cast<unsigned char>(line[0]) + 256u * static_cast<unsigned char>(line[1]), line.substr(2)});
  }
  EXPECT_EQ(hexOf(exportOf(containerWith(storedProgram(three)))), hexOf(allListing));
}

// The bytes from offset 256 on (link of the first line onwards) and the listing.
struct WalkCase {
  std::string_view name;
  std::string_view program;  // hex, from offset 256
  std::string_view listing;  // text
};

TEST(ExportWalk, EdgeCases) {
  // The first link is not tested, so even an empty program gives one line; later links end the
  // walk only when both bytes are zero. A keyword brings a blank on either side, which is why 99
  // 99 shows two blanks between the words. In the data without zero bytes, 41 41 is skipped as the
  // link, the next 41 41 is the number 0x4141 = 16705, and the last two give "aa".
  const WalkCase cases[] = {
      {"empty program, file ends there", "00 00", " 0 \r\n"},
      {"empty program still gives the line after it", "00 00 0A 00 41 00 00 00", " 10 a\r\n"},
      {"empty container data", "", " 0 \r\n"},
      {"line without text", "07 08 0A 00 00 00 00", " 10 \r\n"},
      {"odd quotes end with the line", "0C 08 0A 00 99 20 22 41 00 12 08 14 00 41 00 00 00",
       " 10  PRINT  \"A\r\n 20 a\r\n"},
      {"two keywords in a row, keyword at the end", "0A 08 0A 00 99 99 00 00 00", " 10  PRINT  PRINT \r\n"},
      {"GO and other empty codes vanish outside quotes", "0E 08 0A 00 CB A4 31 30 60 7B FE 00 00 00", " 10  TO 10\r\n"},
      {"control codes outside quotes show as carets", "09 08 0A 00 05 1F 00 00 00", " 10 ^E^_\r\n"},
      {"pi in both tables", "0C 08 0A 00 FF 22 FF 22 00 00 00", " 10  \xE3 \"\xE3\"\r\n"},
      {"shifted letters in a REM become keywords", "0C 08 0A 00 8F 20 C1 C2 00 00 00", " 10  REM   ATN  PEEK \r\n"},
      {"case swaps outside quotes only", "0E 08 0A 00 41 61 22 41 61 22 00 00 00", " 10 aA\"A\x06\"\r\n"},
      {"line number 65535", "08 08 FF FF 31 00 00 00", " 65535 1\r\n"},
      {"links are tested for zero, never followed", "FF FF 0A 00 41 00 34 12 14 00 42 00 00 00", " 10 a\r\n 20 b\r\n"},
      {"only the first link byte set goes on", "00 00 0A 00 41 00 01 00 14 00 42 00 00 00", " 10 a\r\n 20 b\r\n"},
      {"truncated inside a string", "0C 08 0A 00 99 20 22 48", " 10  PRINT  \"H\r\n"},
      {"truncated inside the line number", "01 08 0A", " 10 \r\n"},
      {"truncated after a line", "0A 08 0A 00 41 00 0F", " 10 a\r\n 0 \r\n"},
      {"data without zero bytes", "41 41 41 41 41 41", " 16705 aa\r\n"},
      {"reverse codes inside quotes", "0A 08 0A 00 22 12 92 22 00 00 00",
       " 10 \"\";: COLOR back,fore:SWAP back,fore: PRINT \"\";:COLOR back,fore: SWAP back,fore: PRINT \"\"\r\n"},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(exportOf(containerWith(hexBytes(c.program))), std::string(c.listing));
  }
}

// Every code gives its whole table text, short or long, outside quotes and
// inside them: the walk's fast copy of short texts must never cut one.
TEST(ExportWalk, EveryCodeGivesItsWholeTableText) {
  const diskmon::ListingTables& t = tables();
  // Zero is left out because it would end the line, and the quote because it would switch between
  // the two tables. That leaves 254 codes, each used once outside and once inside the string.
  Bytes codes;
  for (int code = 1; code < 256; ++code)
    if (code != '"') codes += static_cast<char>(code);
  std::string expected = " 10 ";
  for (unsigned char code : codes) {
    // Bit value 2 in tokenKind marks the codes whose text gets a blank before and after it. This
    // holds outside quotes only; inside, the fragment is taken as it stands.
    const bool keyword = (t.tokenKind[code] & 2) != 0;
    expected += keyword ? " " + t.tokenText[code] + " " : t.tokenText[code];
  }
  // The quote switches the state before its own text is looked up, so the opening quote comes from
  // the table for strings and the closing one from the table for plain text.
  expected += t.fragment['"'];
  for (unsigned char code : codes) expected += t.fragment[code];
  expected += t.tokenText['"'] + "\r\n";
  EXPECT_EQ(exportOf(containerWith(storedProgram({{10, codes + '"' + codes + '"'}}))), expected);
}

// Neither input reaches the program at offset 256, so both count as an empty program and give the
// one line that such a program has.
TEST(ExportWalk, ContainerShorterThanItsHeader) {
  EXPECT_EQ(exportOf(Bytes()), " 0 \r\n");
  EXPECT_EQ(exportOf(Bytes("C64\x01\x82", 5)), " 0 \r\n");
}

// The length is above 65535 on purpose, so that a line length held in 16 bits would show up as a
// short listing. The letters come out in lower case because case is swapped outside quotes.
TEST(ExportWalk, LongLinesAreWrittenWhole) {
  const Bytes text(70000, 'A');
  const std::string listing = exportOf(containerWith(storedProgram({{10, text}})));
  EXPECT_EQ(listing, " 10 " + std::string(70000, 'a') + "\r\n");
}

// Five cells hold the highest number a line can store, 65535. Shorter numbers are padded on the
// left, so each new number covers the whole of the one shown before it.
TEST(ExportWalk, ProgressShowsFiveRightAlignedCells) {
  EXPECT_EQ(diskmon::progressNumber(0), "    0");
  EXPECT_EQ(diskmon::progressNumber(10), "   10");
  EXPECT_EQ(diskmon::progressNumber(9999), " 9999");
  EXPECT_EQ(diskmon::progressNumber(10000), "10000");
  EXPECT_EQ(diskmon::progressNumber(65535), "65535");
}

// ------------------------------------------- a real program, tokenised ---

// C64 BASIC V2 keywords in token order from 0x80; the tokeniser takes the
// first that matches, as the C64 does.
const auto& kKeywords = orvex::test::kBasicV2Keywords;

// Control codes as a listing on the C64 names them inside strings.
const std::map<std::string, unsigned char, std::less<>> kControlCodes = {
    {"WHT", 0x05},     {"DOWN", 0x11}, {"RVS ON", 0x12}, {"HOME", 0x13}, {"DEL", 0x14}, {"RED", 0x1C},
    {"RIGHT", 0x1D},   {"GRN", 0x1E},  {"BLU", 0x1F},    {"ORNG", 0x81}, {"BLK", 0x90}, {"UP", 0x91},
    {"RVS OFF", 0x92}, {"CLR", 0x93},  {"LEFT", 0x9D},   {"YEL", 0x9E},  {"CYN", 0x9F}, {"PI", 0xFF}};

// One line of C64 BASIC text ("10 PRINT ...") as the C64 stores it: keywords
// crunched outside strings, REM text and DATA items kept, {NAME} for control codes.
StoredLine tokenise(std::string_view source) {
  // The number must start at zero because the loop below builds it digit by digit: "10" gives 1,
  // then 1 * 10 + 0 = 10. The blanks between the number and the text are dropped, later ones are
  // kept.
  StoredLine line{};
  std::size_t at = 0;
  while (at < source.size() && source[at] >= '0' && source[at] <= '9')
    line.number = line.number * 10 + (source[at++] - '0');
  while (at < source.size() && source[at] == ' ') ++at;
  // Three states keep text from being crunched. A quote turns the first on and off, REM holds to
  // the end of the line, and DATA holds until a colon outside quotes.
  bool quoted = false, rem = false, data = false;
  while (at < source.size()) {
    const char c = source[at];
    // Handled before the states are looked at, so a name in braces works in strings and in DATA
    // alike. The brace must be closed and the name must stand in kControlCodes, as the result of
    // the lookup is used directly.
    if (c == '{') {
      const std::size_t close = source.find('}', at);
      line.text += static_cast<char>(kControlCodes.find(source.substr(at + 1, close - at - 1))->second);
      at = close + 1;
      continue;
    }
    // Switched before the keyword search, so an opening quote already counts as inside the string.
    // A closing quote does go through the search, matches no keyword and is copied like any other
    // character.
    if (c == '"') quoted = !quoted;
    if (!quoted && !rem && data && c == ':') data = false;
    if (!quoted && !rem && !data) {
      bool crunched = false;
      // The order of the list decides between keywords that begin alike: PRINT# comes before PRINT
      // and GOTO before GO, so the longer one wins. Sorting the list would change both the matches
      // and the token values, which are taken from the position.
      for (std::size_t k = 0; k < kKeywords.size() && !crunched; ++k) {
        // Near the end of the line substr gives fewer characters than the keyword has, so a
        // keyword cut off there does not match.
        if (source.substr(at, kKeywords[k].size()) != kKeywords[k]) continue;
        // The position in the list is the token: FOR is the second entry, k = 1, and is stored as
        // 0x81.
        line.text += static_cast<char>(0x80 + k);
        at += kKeywords[k].size();
        // Both flags were false when the search began, so setting them from the matched keyword
        // cannot end a REM or DATA that is still running.
        rem = kKeywords[k] == "REM";
        data = kKeywords[k] == "DATA";
        crunched = true;
      }
      if (crunched) continue;
    }
    line.text += c;
    ++at;
  }
  return line;
}

// Several tests depend on these lines: the golden listing, the single lines looked up next to it,
// and the progress window, which is expected to end on line number 100. After a change here the
// golden file has to be written again.
const std::vector<std::string_view> kProgramSource = {
    "10 REM ORVEX EXPORT TEST",
    "20 PRINT \"{CLR}{WHT}HELLO, {RED}WORLD{BLU}!\"",
    "30 FOR I=1 TO 10 STEP 2",
    "40 PRINT I;TAB(5);\"{RVS ON}X{RVS OFF}{DOWN}{LEFT}\"",
    "50 NEXT I",
    "60 IF A$=\"\" THEN GOSUB 100",
    "70 DATA 1,2,\"THREE\",{PI}",
    "80 POKE 53280,0:POKE 53281,0:PRINT \"{YEL}GO{ORNG}\"",
    "90 END",
    "100 A$=CHR$(65)+LEFT$(\"AB\",1):RETURN",
};

Bytes realProgramContainer() {
  std::vector<StoredLine> lines;
  for (std::string_view source : kProgramSource) lines.push_back(tokenise(source));
  return containerWith(storedProgram(lines), "EXPORT TEST");
}

TEST(ExportRealProgram, TokeniserStoresLinesAsTheC64Does) {
  EXPECT_EQ(hexOf(tokenise("30 FOR I=1 TO 10 STEP 2").text), "81 20 49 B2 31 20 A4 20 31 30 20 A9 20 32");
  // After the DATA token the rest stays as typed, including the blank and the quotes, where the
  // FOR line above has its words and the equals sign crunched.
  EXPECT_EQ(hexOf(tokenise("70 DATA 1,\"A\"").text), "83 20 31 2C 22 41 22");
}

TEST(ExportRealProgram, MatchesTheGoldenListing) {
  const std::string listing = exportOf(realProgramContainer());
  // A few of the lines it must give, as the PC BASIC reads them.
  EXPECT_NE(listing.find(" 30  FOR  i = 1  TO  10  STEP  2\r\n"), std::string::npos);
  EXPECT_NE(listing.find(" 50  NEXT  i\r\n"), std::string::npos);
  EXPECT_NE(listing.find(" 90  END \r\n"), std::string::npos);

  const fs::path golden = fs::path(ORVEX_SOURCE_DIR) / "tests/golden/export/basic_program.lst";
  // With the variable set, the file is written from the current listing first, so the comparison
  // below can only succeed. The lines looked up above do not depend on the file and still check
  // the listing in such a run. The fuzz seed is renewed with it, to hold the same program.
  if (std::getenv("ORVEX_UPDATE_GOLDEN") != nullptr) {
    writeHostFile(golden, listing);
    writeHostFile(fs::path(ORVEX_SOURCE_DIR) / "fuzz/seeds/fuzz_export/basic_program", realProgramContainer());
  }
  EXPECT_EQ(hexOf(listing), hexOf(readHostFile(golden)));
}

// ---------------------------------------------------- on a scratch drive ---

// A temporary directory mounted as drive C:, with a C64 directory in it.
class ExportOnDrive : public orvex::test::ScratchDrive {
 protected:
  ExportOnDrive() : ScratchDrive({.prefix = "orvex-export", .directories = {"C64"}}) {
    monitor_.console.terminal = &terminal_;
  }

  fs::path c64() const { return root_ / "C64"; }

  // Loads the start state and scans \C64.
  void startMonitor() {
    // Call this after the test has put its files in place, since the scan records what the
    // directory holds at that moment. The assertion below leaves only this helper, not the test
    // that called it.
    diskmon::loadListingTables(monitor_);
    ASSERT_EQ(monitor_.currentDirectory, "\\C64");
    monitor_.table.entries.clear();
    diskmon::scanDirectory(monitor_);
    monitor_.view.currentIndex = 1;
  }

  // Selects the entry whose DOS name is given.
  void selectEntry(std::string_view dosName) {
    for (std::size_t k = 0; k < monitor_.table.entries.size(); ++k) {
      const auto& name = monitor_.table.entries[k].dosName;
      std::string trimmed(name.begin(), name.end());
      // The names in the table are padded with blanks. For a name of blanks only, the search gives
      // npos, adding 1 wraps it to 0, and the whole string is erased.
      trimmed.erase(trimmed.find_last_not_of(' ') + 1);
      if (trimmed == dosName) {
        // Entries are counted from 1 in the view but from 0 in the vector, so the first entry is
        // index 1. Index 0 goes with an empty table.
        monitor_.view.currentIndex = static_cast<std::int32_t>(k + 1);
        monitor_.view.cursorLine = static_cast<std::int16_t>(k + 1);
        return;
      }
    }
    // This returns from the helper only. The test goes on with the first entry selected, so look
    // at this message before any later failure.
    FAIL() << "no entry " << dosName;
  }

  // Keys are queued before the export starts, because it reads them while it runs and does not
  // return in between. Tests then check that the queue is empty to show that each key was asked
  // for.
  void typeKeys(std::string_view keys) {
    for (char key : keys) terminal_.keys.push_back(std::string(1, key));
  }

  // Every file under the drive with its bytes (links as their targets).
  std::map<std::string, Bytes> snapshot() const { return orvex::test::treeSnapshot(root_); }

  // Runs the export and gives the program's ending, when it ended.
  std::optional<dos::ProgramExit> runExport() {
    // An empty result means the export returned to its caller, so ASSERT_FALSE(runExport()) reads
    // as "the monitor goes on". A value carries the exit status and the report.
    return orvex::test::endingOf([&] { diskmon::exportListing(monitor_); });
  }

  // Declared before monitor_, which keeps a pointer to it: members are destroyed in reverse order,
  // so the terminal outlives the monitor.
  console::HeadlessTerminal terminal_;
  diskmon::Monitor monitor_;
};

TEST_F(ExportOnDrive, WritesTheListingNamedInTheDialog) {
  const Bytes game = realProgramContainer();
  writeHostFile(c64() / "GAME.OVX", game);
  // A second container with other content, so that exporting the wrong entry would give a
  // different listing.
  writeHostFile(c64() / "OTHER.OVX", containerWith(storedProgram({{1, "A"}})));
  startMonitor();
  selectEntry("GAME.OVX");
  const diskmon::ViewState view = monitor_.view;
  const std::vector<diskmon::FileEntry> entries = monitor_.table.entries;
  typeKeys("out.lst\r");

  ASSERT_FALSE(runExport());
  EXPECT_EQ(readHostFile(c64() / "OUT.LST"), exportOf(game));
  EXPECT_EQ(readHostFile(c64() / "GAME.OVX"), game);
  EXPECT_TRUE(terminal_.keys.empty());
  EXPECT_EQ(monitor_.view.currentIndex, view.currentIndex);
  EXPECT_EQ(monitor_.view.cursorLine, view.cursorLine);
  EXPECT_EQ(monitor_.table.entries.size(), entries.size());
  // The progress window was last shown with the number of the last line.
  EXPECT_EQ(console::rowText(terminal_.shown, 9, 31, 47), diskmon::text::kProgressTitle);
  EXPECT_EQ(console::rowText(terminal_.shown, 12, 27, 38), diskmon::text::kProgressLabel);
  // These are the five cells of progressNumber. They are read from the screen last shown on the
  // terminal, while the checks below read the monitor's own screen after the export.
  EXPECT_EQ(console::rowText(terminal_.shown, 12, 42, 46), "  100");
  // And the main screen is back.
  EXPECT_EQ(console::rowText(monitor_.console.screen, 2, 40, 64), diskmon::text::kTitle);
  EXPECT_EQ(console::readCell(monitor_.console.screen, 9, 31), ' ');
}

TEST_F(ExportOnDrive, ExistingListingIsReplacedAndLongLinesStayWhole) {
  const Bytes game = containerWith(storedProgram({{10, Bytes(40000, 'A')}, {65535, "\x99"}}));
  writeHostFile(c64() / "GAME.OVX", game);
  // Longer than the new listing, which has 40006 bytes for the first line and 16 for the second.
  // If the old file were overwritten in place without being cut, its tail would remain and the
  // comparison would fail.
  writeHostFile(c64() / "OUT.LST", Bytes(100000, 'x'));
  startMonitor();
  selectEntry("GAME.OVX");
  typeKeys("OUT.LST\r");
  ASSERT_FALSE(runExport());
  EXPECT_EQ(readHostFile(c64() / "OUT.LST"), " 10 " + std::string(40000, 'a') + "\r\n 65535  PRINT \r\n");
  EXPECT_EQ(console::rowText(terminal_.shown, 12, 42, 46), "65535");
}

TEST_F(ExportOnDrive, LinesAcrossReadWindowsGiveTheSameListingAsInMemory) {
  // Some 200 KiB of lines of every length up to 3000 bytes, with quotes and
  // colour codes, so line ends and strings fall on every side of a window.
  std::vector<StoredLine> lines;
  // Counts the stored bytes: the text plus five for link, number and closing zero.
  std::size_t total = 0;
  for (unsigned n = 1; total < 200 * 1024; ++n) {
    Bytes text;
    for (unsigned k = 0; k < (n * 997) % 3000; ++k) text += static_cast<char>(k % 5 == 0 ? 0x22 : 0x1C + (n + k) % 90);
    total += text.size() + 5;
    lines.push_back({n, text});
  }
  const Bytes game = containerWith(storedProgram(lines));
  // The whole container, one that lacks its last 1000 bytes, and one that stops three bytes past
  // 64 KiB, so the end of the file falls at different places in the program.
  for (std::size_t cut : {game.size(), game.size() - 1000, std::size_t{65536 + 3}}) {
    SCOPED_TRACE(cut);
    const Bytes stored = game.substr(0, cut);
    writeHostFile(c64() / "GAME.OVX", stored);
    diskmon::writeListingFile(tables(), "\\C64\\GAME.OVX", "\\C64\\OUT.LST", nullptr);
    EXPECT_EQ(readHostFile(c64() / "OUT.LST"), exportOf(stored));
  }
}

TEST_F(ExportOnDrive, TruncatedContainerEndsAtItsEnd) {
  Bytes game = realProgramContainer();
  // The header still states the full size, so the export has to stop where the bytes end and not
  // where the header says.
  game.resize(game.size() - 30);
  writeHostFile(c64() / "GAME.OVX", game);
  startMonitor();
  selectEntry("GAME.OVX");
  typeKeys("T.LST\r");
  ASSERT_FALSE(runExport());
  EXPECT_EQ(readHostFile(c64() / "T.LST"), exportOf(game));
}

TEST_F(ExportOnDrive, EscapeInTheNameFieldWritesNothing) {
  writeHostFile(c64() / "GAME.OVX", realProgramContainer());
  startMonitor();
  selectEntry("GAME.OVX");
  typeKeys("AB\x1b");
  // Taken after the container is in place and before the export, so a listing or temporary file
  // left behind would show as a new entry.
  const auto before = snapshot();
  ASSERT_FALSE(runExport());
  EXPECT_EQ(snapshot(), before);
  // A new monitor that knows only the directory draws the reference screen. Equal cells mean that
  // the dialog left nothing on the screen.
  diskmon::Monitor fresh;
  fresh.currentDirectory = monitor_.currentDirectory;
  diskmon::drawMainScreen(fresh);
  EXPECT_EQ(monitor_.console.screen.cells, fresh.console.screen.cells);
}

TEST_F(ExportOnDrive, DirectoryEntryOrEmptyTableDoesNothing) {
  fs::create_directory(c64() / "SUB");
  startMonitor();
  ASSERT_EQ(monitor_.table.entries.size(), 2u);  // ".." and SUB
  const console::Screen before = monitor_.console.screen;
  for (std::int32_t index : {1, 2}) {
    monitor_.view.currentIndex = index;
    ASSERT_FALSE(runExport());
  }
  monitor_.table.entries.clear();
  // Zero is the index that fits an empty table; the two runs above used 1 and 2 for the directory
  // entries.
  monitor_.view.currentIndex = 0;
  ASSERT_FALSE(runExport());
  EXPECT_EQ(monitor_.console.screen.cells, before.cells);
  // Nothing was sent to the terminal in all three runs, so no dialog was opened and closed again
  // unseen.
  EXPECT_EQ(terminal_.showCount, 0);
}

// Another program removed the container: a box says so, the monitor goes
// on and nothing is created.
TEST_F(ExportOnDrive, VanishedContainerIsShownAndNothingCreated) {
  writeHostFile(c64() / "GAME.OVX", realProgramContainer());
  startMonitor();
  selectEntry("GAME.OVX");
  // Removed only after the scan, so the table still lists a file that is gone. The snapshot below
  // is taken without it.
  fs::remove(c64() / "GAME.OVX");
  typeKeys("OUT.LST\rx");  // the name, then any key closes the box
  const auto before = snapshot();
  ASSERT_FALSE(runExport());
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(terminal_.keys.empty());
}

TEST_F(ExportOnDrive, ListingThatIsTheContainerIsRefusedInEverySpelling) {
  const Bytes game = realProgramContainer();
  const struct {
    std::string_view name;
    std::string_view hostName;  // the container's host name
    std::string_view listingPath;
  } cases[] = {
      {"same name", "GAME.OVX", "\\C64\\GAME.OVX"},
      {"host name in lower case", "game.ovx", "\\C64\\GAME.OVX"},
      {"other spelling of the path", "GAME.OVX", "c:/c64/../C64/./game.ovx"},
      {"alias of a long name", "Great Game.ovx", "\\C64\\GREATG~1.OVX"},
      {"symbolic link to it", "GAME.OVX", "\\C64\\LINK.LST"},
      {"hard link to it", "GAME.OVX", "\\C64\\HARD.LST"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty directory, otherwise a link or container from the case before
    // would be found again.
    for (const auto& item : fs::directory_iterator(c64())) fs::remove(item.path());
    writeHostFile(c64() / c.hostName, game);
    // The link holds the bare name, which is resolved relative to the directory the link is in.
    if (c.listingPath.ends_with("LINK.LST")) fs::create_symlink(c.hostName, c64() / "LINK.LST");
    // A hard link has a path of its own that leads to the same file, so comparing names or
    // resolved paths would not notice it.
    if (c.listingPath.ends_with("HARD.LST")) fs::create_hard_link(c64() / c.hostName, c64() / "HARD.LST");
    std::string containerPath;
    // The container's DOS path is derived from its host name, so the long name arrives here under
    // the alias that the case then uses for the listing.
    ASSERT_TRUE(dos::hostToDosPath((c64() / c.hostName).string(), containerPath));
    const auto before = snapshot();
    try {
      diskmon::writeListingFile(tables(), containerPath, c.listingPath, nullptr);
      // Reached only when the call returns normally, so a missing refusal fails the test even
      // though nothing was thrown.
      ADD_FAILURE() << "not refused";
    } catch (const dos::ProgramExit& exit) {
      EXPECT_EQ(exit.status, 1);
      EXPECT_FALSE(exit.report.empty());
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(readHostFile(c64() / c.hostName), game);
  }
}

TEST_F(ExportOnDrive, ListingNamedLikeTheContainerInTheDialogIsRefused) {
  const Bytes game = realProgramContainer();
  writeHostFile(c64() / "GAME.OVX", game);
  startMonitor();
  selectEntry("GAME.OVX");
  typeKeys("game.ovx\r");
  const auto exit = runExport();
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->status, 1);
  // The report must name the file in its DOS spelling, although it was typed in lower case.
  EXPECT_NE(exit->report.find("GAME.OVX"), std::string::npos) << exit->report;
  EXPECT_EQ(readHostFile(c64() / "GAME.OVX"), game);
}

TEST_F(ExportOnDrive, UnwritableListingIsAFailureReport) {
  writeHostFile(c64() / "GAME.OVX", realProgramContainer());
  startMonitor();
  selectEntry("GAME.OVX");
  typeKeys("\r");  // an empty name names no file
  const auto exit = runExport();
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->status, 1);
  EXPECT_FALSE(fs::exists(c64() / "OUT.LST"));
}

}  // namespace
