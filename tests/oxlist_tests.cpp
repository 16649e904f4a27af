// The lister's pieces that need no disk: option parsing, the line formats,
// number columns, serial and label texts, free space and the "/P" pause.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "common/container.h"
#include "oxlist/drives.h"
#include "oxlist/json.h"
#include "oxlist/lister.h"
#include "oxlist/listing.h"
#include "oxlist/options.h"
#include "oxlist/state.h"
#include "oxlist/texts.h"
#include "oxlist/writer.h"
#include "platform/dos/dos.h"
#include "platform/program/program.h"
#include "platform/screen/console_testing.h"
#include "tests/scratch_drive.h"

namespace {

using namespace std::string_literals;

// Standard output captured for one test.
class Captured : public ::testing::Test {
 protected:
  // The console is handed a pointer to the fixture's own string, so capture has to end in
  // TearDown, before that string is destroyed.
  void SetUp() override { console::captureStandardOutput(&output); }
  void TearDown() override { console::captureStandardOutput(nullptr); }
  // Text piles up here over the whole test. A test that runs several cases clears it before each
  // one, otherwise a later case would also be compared with the earlier ones' text.
  std::string output;
};

// Packs a date as a DOS directory entry holds it: years since 1980 from bit 9 up, month in bits
// 5-8, day in bits 0-4. 14 March 1996 gives 16 << 9 | 3 << 5 | 14 = 8302. The year has seven bits,
// so 2107 is the last that fits; nothing is checked here.
std::uint16_t dosDate(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
// Hours go from bit 11 up, minutes in bits 5-10 and seconds halved in bits 0-4. 15:07 gives 15 <<
// 11 | 7 << 5 = 30944. An odd second loses its last unit in the halving.
std::uint16_t dosTime(int hour, int minute, int second = 0) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

// The first kSummaryBytes bytes of a container as the converter writes it, with another type byte.
std::vector<unsigned char> headerBytes(std::string_view name, unsigned char type, std::int32_t length) {
  // The load address is the same for every header made here; the tests vary name, type and length.
  container::Header header = container::buildHeader(0x0801, length, name);
  // buildHeader is given no type, so the byte is overwritten afterwards. This also lets a test set
  // codes and flag bits of its own choosing.
  header[container::kTypeOffset] = type;
  return std::vector<unsigned char>(header.begin(), header.begin() + oxlist::kSummaryBytes);
}

// Zero-fills the buffer to kSummaryBytes and lays the given bytes over its start, so a short file
// reads as zeros behind its few bytes. The input must not be longer than kSummaryBytes, since the
// copy has no bound of its own. A literal holding a zero byte needs the s suffix to arrive whole.
std::vector<unsigned char> rawBytes(std::string_view bytes) {
  std::vector<unsigned char> result(oxlist::kSummaryBytes, 0);
  std::copy(bytes.begin(), bytes.end(), result.begin());
  return result;
}

// ------------------------------------------------------------ options ---

struct OptionCase {
  // The tail as typed; the other fields are what must come out of it. The help field is the return
  // value of applyOptions, while pause and containerOnly are read from the state it changes.
  std::string tail;
  int pause;
  int containerOnly;
  bool help;
  std::string pathArgument;
  std::string directoryPart;
  std::string pattern;
};

// Order matters in these cases: in "/?/P" the help option ends the scan before the pause is set,
// and in "/X /P" the unknown option does the same. A slash joined to a word belongs to the path,
// so "games/p" sets no option. A carriage return or zero byte ends the tail, which drops the "/P"
// behind it.
TEST(OxlistOptions, TailSplitOptionPassesAndPattern) {
  const std::vector<OptionCase> cases = {
      {"", 0, 0, false, "", "", "*.*"},
      {"/P", 1, 0, false, "", "", "*.*"},
      {"/p", 1, 0, false, "", "", "*.*"},
      {"/C /P", 1, 1, false, "", "", "*.*"},
      {"/c/p", 1, 1, false, "", "", "*.*"},
      {"/P/C", 1, 1, false, "", "", "*.*"},
      {"   /C    /P   ", 1, 1, false, "", "", "*.*"},
      {"/P /?", 1, 0, true, "", "", "*.*"},
      {"/?/P", 0, 0, true, "", "", "*.*"},
      {"/C/P/?", 1, 1, true, "", "", "*.*"},
      {"/X /P", 0, 0, false, "", "", "*.*"},
      {"/P/P/P/C", 1, 1, false, "", "", "*.*"},
      {"/P/P/P/P/C", 1, 0, false, "", "", "*.*"},  // only three passes
      {"games/p", 0, 0, false, "GAMES/P", "", "GAMES/P"},
      {"GAMES /C", 0, 1, false, "GAMES", "", "GAMES"},
      {"GAMES  /P", 1, 0, false, "GAMES", "", "GAMES"},
      {"GAMES /P EXTRA /C", 1, 0, false, "GAMES", "", "GAMES"},
      {"GAMES\\", 0, 0, false, "GAMES\\", "GAMES\\", "*.*"},
      {"*.prg", 0, 0, false, "*.PRG", "", "*.PRG"},
      {"c:\\games\\*.prg /P", 1, 0, false, "C:\\GAMES\\*.PRG", "C:\\GAMES\\", "*.PRG"},
      {"C:\\GAMES\\C64", 0, 0, false, "C:\\GAMES\\C64", "C:\\GAMES\\", "C64"},
      {"GAMES\r/P", 0, 0, false, "GAMES", "", "GAMES"},
      {"GAMES\0 /P"s, 0, 0, false, "GAMES", "", "GAMES"},
      // A quoted path is one word, and the quotes are no part of it.
      {"\"C:\\NEW DIR\\*.OVX\" /P", 1, 0, false, "C:\\NEW DIR\\*.OVX", "C:\\NEW DIR\\", "*.OVX"},
      {"\"Z:\\NO PE\\DIR\"", 0, 0, false, "Z:\\NO PE\\DIR", "Z:\\NO PE\\", "DIR"},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE("tail \"" + c.tail + "\"");
    // A fresh state for each case, because applyOptions sets flags and a "/P" from one case would
    // otherwise still count in the next.
    oxlist::ListerState state;
    // The steps run in this order: normaliseTail first, then splitTail parts the path argument
    // from the options, and applyOptions sees the options alone. The path comes out in upper case
    // and without quotes.
    const oxlist::CommandLine line = oxlist::splitTail(oxlist::normaliseTail(c.tail));
    EXPECT_EQ(oxlist::applyOptions(state, line.options), c.help);
    EXPECT_EQ(state.pauseFlag, c.pause);
    EXPECT_EQ(state.containerOnly, c.containerOnly);
    EXPECT_EQ(line.pathArgument, c.pathArgument);
    // The cut falls behind the last backslash, which stays with the directory: C:\GAMES\*.PRG
    // gives "C:\GAMES\" and "*.PRG". With nothing left after the backslash, as in "GAMES\", the
    // pattern becomes "*.*".
    const oxlist::ListingTarget target = oxlist::splitPath(line.pathArgument);
    EXPECT_EQ(target.directoryPart, c.directoryPart);
    EXPECT_EQ(target.pattern, c.pattern);
  }
}

// The word comes back as it was typed, quotes included, unlike the path argument of splitTail,
// which loses them. Of several such words the first is returned, and an empty string means there
// was none.
TEST(OxlistOptions, FirstIgnoredWordIsTheFirstThatIsNoOption) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"/P /C", ""},
      {"/X /P", ""},  // an unknown option: ignored without a word
      {"B.OVX C.OVX", "B.OVX"},
      {"/P GAMES", "GAMES"},
      {"/P  \"NEW DIR\" X", "\"NEW DIR\""},
  };
  for (const auto& [options, word] : cases) EXPECT_EQ(oxlist::firstIgnoredWord(options), word) << options;
}

// The whole word must be made of slash and letter pairs. A slash left over ("/P/"), a letter
// without its own slash ("/PC") or a blank between two options ("/P /C") makes it no switch word,
// and neither is the empty word.
TEST(OxlistOptions, SwitchWordsAreOnlyRunsOfKnownOptions) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"/P", true},       {"/c/p", true},  {"/C/P/?", true}, {"/?", true},      {"/p/P", true},
      {"/X", false},      {"/P/", false},  {"P", false},     {"", false},       {"/PC", false},
      {"GAMES/P", false}, {"/p/x", false}, {"/P /C", false}, {"/games", false},
  };
  for (const auto& [word, expected] : cases) {
    EXPECT_EQ(oxlist::isSwitchWord(word), expected) << word;
  }
}

using OxlistHelp = Captured;

// The help screen's bytes are tests/golden/oxlist/help.txt, its nine lines
// each ended by LF CR.
TEST_F(OxlistHelp, NineCountedLinesThatNeverReachAPause) {
  // Two of the tails ask for the pause and two do not, so the count at the end of the loop is
  // checked both ways.
  for (const std::string tail : {"/?", "/P /?", "/c/p/?", "*.PRG /?"}) {
    SCOPED_TRACE(tail);
    output.clear();
    oxlist::ListerState state;
    // A pause is reported as a failure, but the blank it returns is a key that goes on, so the run
    // still reaches its end and the golden comparison also takes place.
    state.pauseKey = []() -> int {
      ADD_FAILURE() << "the help screen paused";
      return ' ';
    };
    oxlist::runLister(state, tail);
    orvex::test::expectGoldenFile("oxlist/help.txt", orvex::test::withoutVersion(output));
    // Lines count only while the pause flag is 1: "/P /?" must end at 9 and "/?" at 0. Nine is
    // well short of the 24 that bring up the prompt.
    EXPECT_EQ(state.lineCounter, state.pauseFlag * 9);
  }
}

// ------------------------------------------------------------ writer ---

using OxlistPause = Captured;

// Builds the text expected from writeLine for lines first to last, both included. Each line ends
// with LF and then CR, in that order, so numberedLines(1, 2) is "L1\n\rL2\n\r".
std::string numberedLines(int first, int last) {
  std::string bytes;
  for (int i = first; i <= last; ++i) bytes += "L" + std::to_string(i) + "\n\r";
  return bytes;
}

TEST_F(OxlistPause, EveryTwentyFourthCountedLineWaitsForAKey) {
  struct KeyCase {
    int key;
    bool quits;
  };
  // Escape (27), Ctrl-C (3) and Q in either case quit. Other keys go on, Enter among them, as do
  // the values 0 and -1.
  const std::vector<KeyCase> cases = {{27, true},  {3, true},    {'Q', true}, {'q', true}, {' ', false},
                                      {13, false}, {'x', false}, {0, false},  {-1, false}, {'P', false}};
  for (const KeyCase& c : cases) {
    SCOPED_TRACE("key " + std::to_string(c.key));
    output.clear();
    oxlist::ListerState state;
    state.pauseFlag = 1;
    int asked = 0;
    state.pauseKey = [&] {
      ++asked;
      return c.key;
    };
    // Stays at -1 unless ProgramExit is thrown, which tells a quit with status 0 apart from a run
    // that went on to its end.
    int status = -1;
    try {
      // One line more than a page: L25 appears only if the key let the listing go on.
      for (int i = 1; i <= 25; ++i) oxlist::writeLine(state, "L" + std::to_string(i));
    } catch (const dos::ProgramExit& exit) {
      status = exit.status;
    }
    EXPECT_EQ(asked, 1);
    // The prompt has no line end of its own while it waits. After a key that goes on, LF CR
    // follows it, and the next line then starts in the first column.
    const std::string page = numberedLines(1, 24) + std::string(oxlist::text::kPausePrompt);
    if (c.quits) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(output, page);  // nothing after the prompt
    } else {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(output, page + "\n\r" + "L25\n\r");
      // The pause set the counter back to 0, and L25 has been counted since.
      EXPECT_EQ(state.lineCounter, 1);
    }
  }
}

TEST_F(OxlistPause, PagesRepeatAndUncountedLinesDoNotCount) {
  oxlist::ListerState state;
  state.pauseFlag = 1;
  // One key for each expected pause. The queue must not run dry, because front() needs an element,
  // and it must be empty at the end, which shows that both pauses took place.
  std::deque<int> keys = {' ', 'n'};
  state.pauseKey = [&] {
    const int key = keys.front();
    keys.pop_front();
    return key;
  };
  oxlist::writeVolumeLine(state, 'C', true, "MYGAMES123");  // ends its line itself: not counted
  // 48 lines are exactly two pages, so the second prompt follows the last line although nothing
  // comes after it. The volume line is left out of the count, so the first page holds 25 lines on
  // the screen.
  for (int i = 1; i <= 48; ++i) oxlist::writeLine(state, "L" + std::to_string(i));
  const std::string prompt(oxlist::text::kPausePrompt);
  EXPECT_EQ(output, " Volume in Drive C is MYGAMES123\n\r" + numberedLines(1, 24) + prompt + "\n\r" +
                        numberedLines(25, 48) + prompt + "\n\r");
  EXPECT_TRUE(keys.empty());
  // The count ends at 0 because the last line written filled a page and the pause after it reset
  // the counter.
  EXPECT_EQ(state.lineCounter, 0);
}

// A q is returned here so that an unwanted pause would also cut the output short, besides the
// failure it reports.
TEST_F(OxlistPause, WithoutPauseFlagNoPromptEver) {
  oxlist::ListerState state;
  state.pauseKey = []() -> int {
    ADD_FAILURE() << "paused without /P";
    return 'q';
  };
  for (int i = 1; i <= 100; ++i) oxlist::writeLine(state, "L" + std::to_string(i));
  EXPECT_EQ(output, numberedLines(1, 100));
  // After 100 lines the counter has still not moved, so without the flag lines are not counted at
  // all, rather than counted and ignored.
  EXPECT_EQ(state.lineCounter, 0);
}

// DOS's own print-string call stops at a dollar sign, but names may contain one, so text has to go
// out by its length. writeText adds no line end and writes nothing for an empty string, while
// writeLine with an empty string still ends a line.
TEST_F(OxlistPause, TextIsWrittenWholeDollarsIncluded) {
  oxlist::ListerState state;
  oxlist::writeText("A$B.DAT");
  oxlist::writeText("");
  oxlist::writeLine(state, "\"$CASH$\"");
  oxlist::writeLine(state, "");
  EXPECT_EQ(output, "A$B.DAT\"$CASH$\"\n\r\n\r");
}

// ------------------------------------------------------- line formats ---

TEST(OxlistFormat, EntryDates) {
  // The year is shown by its last two digits, so 2107 reads as 07 just as 2007 would. The word is
  // not checked as a date: 0 has day 0 and month 0 and shows as 00-00-80.
  const std::vector<std::pair<std::uint16_t, std::string>> cases = {
      {dosDate(1996, 3, 14), "14-03-96"},
      {dosDate(1980, 1, 1), "01-01-80"},
      {dosDate(1999, 12, 31), "31-12-99"},
      {dosDate(2000, 1, 1), "01-01-00"},
      {dosDate(2001, 7, 4), "04-07-01"},
      {dosDate(2107, 12, 31), "31-12-07"},
      {0, "00-00-80"},
  };
  for (const auto& [word, expected] : cases) EXPECT_EQ(oxlist::formatEntryDate(word), expected) << word;
}

TEST(OxlistFormat, EntryTimesAreTwelveHourWithoutSeconds) {
  // Hours above 12 lose 12, so 13:00 is " 1:00p", and noon stays 12:00p. Midnight is shown as 0
  // and not as 12. An hour of one digit gets a leading blank, which keeps the column six wide, and
  // 11:59:58 is not rounded up.
  const std::vector<std::pair<std::uint16_t, std::string>> cases = {
      {dosTime(15, 7), " 3:07p"},  {dosTime(9, 5), " 9:05a"},       {dosTime(0, 0), " 0:00a"},
      {dosTime(0, 59), " 0:59a"},  {dosTime(11, 59, 58), "11:59a"}, {dosTime(12, 0), "12:00p"},
      {dosTime(12, 30), "12:30p"}, {dosTime(13, 0), " 1:00p"},      {dosTime(22, 1), "10:01p"},
      {dosTime(23, 59), "11:59p"}, {dosTime(10, 30), "10:30a"},
  };
  for (const auto& [word, expected] : cases) EXPECT_EQ(oxlist::formatEntryTime(word), expected) << word;
}

struct SummaryCase {
  std::string what;
  std::vector<unsigned char> bytes;
  // When this is false, the other results must be empty or 0, so nothing of a foreign file's bytes
  // leaks into a listing.
  bool isContainer;
  std::string name;
  std::string typeName;
  std::int32_t blocks;
};

TEST(OxlistFormat, HeaderSummaries) {
  // The name starts out empty and gets A and B with a byte between them left at zero. The zeros
  // that pad a name are dropped from its end, but one inside it must survive.
  std::vector<unsigned char> innerZero = headerBytes("", 0x82, 0);
  innerZero[container::kNameOffset] = 'A';
  innerZero[container::kNameOffset + 2] = 'B';
  // The low four bits of the type byte choose the name, so 0x43 is 3 and gives USR whatever the
  // upper bits say. Blocks hold 254 bytes and a started one counts: 254 bytes make 1 block, 255
  // make 2, 508 make 2, 509 make 3, and 10240 make 41.
  const std::vector<SummaryCase> cases = {
      {"magic and marker only", rawBytes("C64\x01"s), true, "", "DEL", 0},
      {"other marker", rawBytes("C64\x02"s), false, "", "", 0},
      {"other magic", rawBytes("C65\x01"s), false, "", "", 0},
      {"empty file", rawBytes(""), false, "", "", 0},
      {"converter's container", headerBytes("ELITE", 0x82, 10240), true, "ELITE", "PRG", 41},
      {"locked and open bits ignored", headerBytes("X", 0x43, 1), true, "X", "USR", 1},
      {"closed bit clear", headerBytes("X", 0x04, 254), true, "X", "REL", 1},
      {"type code 5", headerBytes("X", 0x85, 255), true, "X", "IBM", 2},
      {"type code 9", headerBytes("X", 0x89, 508), true, "X", "", 2},
      {"trailing spaces stay", headerBytes("AB  ", 0x81, 509), true, "AB  ", "SEQ", 3},
      {"inner zero stays", innerZero, true, "A\0B"s, "PRG", 0},
      {"sixteen characters", headerBytes("ABCDEFGHIJKLMNOP", 0x82, 0), true, "ABCDEFGHIJKLMNOP", "PRG", 0},
      {"negative length", headerBytes("X", 0x82, -1), true, "X", "PRG", container::blockCount(-1)},
  };
  for (const SummaryCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The function gets a bare pointer and no length, so the buffer must hold the full
    // kSummaryBytes, which both helpers above see to.
    const oxlist::ContainerSummary summary = oxlist::summaryFromHeader(c.bytes.data(), container::kTypeNames);
    EXPECT_EQ(summary.isContainer, c.isContainer);
    EXPECT_EQ(summary.extendedName, c.name);
    EXPECT_EQ(summary.typeName, c.typeName);
    EXPECT_EQ(summary.blocks, c.blocks);
  }
}

struct LineCase {
  std::string what;
  // Built by the code under test while the table is set up, so the loops that follow only compare
  // strings.
  std::string line;
  std::string expected;
};

std::string containerLine(std::string_view dosName, std::uint32_t size, std::string_view extendedName,
                          unsigned char type, std::int32_t length) {
  // The length in the header and the file size shown in the PC half are separate arguments; the
  // block count comes from the length. In the worked example 10496 is the size shown, while 10240
  // gives the 41 blocks.
  const auto bytes = headerBytes(extendedName, type, length);
  const auto summary = oxlist::summaryFromHeader(bytes.data(), container::kTypeNames);
  return oxlist::entryPcHalf(dosName, size, false, dosDate(1996, 3, 14), dosTime(15, 7)) +
         oxlist::containerC64Half(summary);
}

TEST(OxlistFormat, EntryLinesColumnByColumn) {
  // Expected lines are spelled column by column: name (13), gap (2), size (10) and
  // a space or " <DIR>     " (11), date (8), gap (2), time (6); then the C64
  // half: gap (3), blocks (6), quoted name (1 + 17), gap (2), type.
  const std::string pc =
      "  "
      "     10496"
      " "
      "14-03-96"
      "  "
      " 3:07p";  // columns 14-42
  // The block field is cut to six characters, so 254 * 1234567 bytes, or 1234567 blocks, show as
  // 123456. The size field needs no cut, since the largest 32-bit size has exactly ten digits. The
  // closing quotation mark follows the name directly and the padding comes after it, up to 17
  // characters in all.
  const std::vector<LineCase> cases = {
      {"worked example", containerLine("GAME1.DAT", 10496, "ELITE", 0x82, 10240),
       "GAME1.DAT    " + pc +
           "   "
           "41    "
           "\""
           "ELITE\"           "
           "  "
           "PRG"},
      {"sixteen-character name", containerLine("GAME1.DAT", 10496, "ABCDEFGHIJKLMNOP", 0x81, 300),
       "GAME1.DAT    " + pc +
           "   "
           "2     "
           "\""
           "ABCDEFGHIJKLMNOP\""
           "  "
           "SEQ"},
      {"zero length", containerLine("GAME1.DAT", 10496, "EMPTY", 0x82, 0),
       "GAME1.DAT    " + pc +
           "   "
           "0     "
           "\""
           "EMPTY\"           "
           "  "
           "PRG"},
      {"more than six block digits", containerLine("GAME1.DAT", 10496, "BIG", 0x82, 254 * 1234567),
       "GAME1.DAT    " + pc +
           "   "
           "123456"
           "\""
           "BIG\"             "
           "  "
           "PRG"},
      {"negative length", containerLine("GAME1.DAT", 10496, "NEG", 0x82, -1),
       "GAME1.DAT    " + pc +
           "   "
           "-2    "
           "\""
           "NEG\"             "
           "  "
           "PRG"},
      {"dollar in the name", containerLine("A$B.DAT", 10496, "$CASH$", 0x82, 1),
       "A$B.DAT      " + pc +
           "   "
           "1     "
           "\""
           "$CASH$\"          "
           "  "
           "PRG"},
      {"ordinary file", oxlist::entryPcHalf("README.TXT", 0, false, dosDate(2000, 1, 1), dosTime(0, 0)),
       "README.TXT   "
       "  "
       "         0"
       " "
       "01-01-00"
       "  "
       " 0:00a"},
      {"largest size", oxlist::entryPcHalf("HUGE.BIN", 4294967295u, false, dosDate(2024, 2, 29), dosTime(13, 45)),
       "HUGE.BIN     "
       "  "
       "4294967295"
       " "
       "29-02-24"
       "  "
       " 1:45p"},
      {"twelve-character name", oxlist::entryPcHalf("ABCDEFGH.IJK", 7, false, dosDate(1996, 3, 14), dosTime(9, 5)),
       "ABCDEFGH.IJK "
       "  "
       "         7"
       " "
       "14-03-96"
       "  "
       " 9:05a"},
      {"dot directory",
       oxlist::entryPcHalf(".", 0, true, dosDate(1996, 3, 14), dosTime(9, 5)) + oxlist::directoryC64Half("."),
       ".            "
       "  "
       " <DIR>     "
       "14-03-96"
       "  "
       " 9:05a"
       "   "
       "0     "
       "\""
       ".\"               "
       "  "
       "DIR"},
      {"subdirectory",
       oxlist::entryPcHalf("SUBDIR", 0, true, dosDate(1999, 7, 4), dosTime(23, 59)) +
           oxlist::directoryC64Half("SUBDIR"),
       "SUBDIR       "
       "  "
       " <DIR>     "
       "04-07-99"
       "  "
       "11:59p"
       "   "
       "0     "
       "\""
       "SUBDIR\"          "
       "  "
       "DIR"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.line, c.expected);
  }
  // 42 columns of PC half plus 3 + 6 + 18 + 2 + 3 make 74. These two checks pick rows by index, so
  // the first two cases must keep their places in the table.
  EXPECT_EQ(cases[0].line.size(), 74u);
  EXPECT_EQ(cases[1].line.find("\"  SEQ"), 68u);  // closing quotation mark in column 69
}

TEST(OxlistFormat, NamelessTypeCodesEndAfterTheGap) {
  // These codes have no name in the type table. 0x80 is the closed bit, set so that the entries
  // differ in their code alone.
  for (unsigned char code = 7; code <= 15; ++code) {
    SCOPED_TRACE(static_cast<int>(code));
    const std::string line = containerLine("ODD.OVX", 256, "ODD", static_cast<unsigned char>(0x80 | code), 0);
    EXPECT_EQ(line,
              "ODD.OVX      "
              "  "
              "       256"
              " "
              "14-03-96"
              "  "
              " 3:07p"
              "   "
              "0     "
              "\""
              "ODD\"             "
              "  ");
    // Three short of the usual 74: the type name is missing, but the gap before it is still
    // written.
    EXPECT_EQ(line.size(), 71u);
  }
}

TEST(OxlistFormat, HeaderLines) {
  // As wide as the directory line, which is padded or cut to 44 characters, so that the C64 header
  // begins in the same column whether it stands beside that line or below it.
  const std::string indent(44, ' ');
  const std::vector<LineCase> cases = {
      {"directory line padded", oxlist::directoryLine("C:\\", "*.*"), " Directory of C:\\*.*" + std::string(24, ' ')},
      {"directory line cut", oxlist::directoryLine("C:\\GAMES\\COLLECT\\C64\\DEMOS\\", "*.PRG"),
       " Directory of C:\\GAMES\\COLLECT\\C64\\DEMOS\\*.P"},
      {"root", oxlist::c64HeaderLine(3, "C:\\"), indent + " 3 \"C:/             \"   ORVEX"},
      {"sixteen characters kept", oxlist::c64HeaderLine(4, "D:\\GAMES\\C64\\AB\\"),
       indent + " 4 \"D:/GAMES/C64/AB/\"   ORVEX"},
      {"longer cut to .. and 14", oxlist::c64HeaderLine(3, "C:\\GAMES\\C64\\COLLECTION\\"),
       indent + " 3 \"..64/COLLECTION/\"   ORVEX"},
      {"relative path", oxlist::c64HeaderLine(26, "GAMES\\"), indent + " 26 \"GAMES/          \"   ORVEX"},
      {"root after ..", oxlist::c64HeaderLine(1, "A:"), indent + " 1 \"A:              \"   ORVEX"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.line, c.expected);
  }
  EXPECT_EQ(cases[0].line.size(), 44u);
  EXPECT_EQ(cases[1].line.size(), 44u);
}

TEST(OxlistFormat, TotalsAndFreeLines) {
  // Unlike the block field of an entry line, a number too wide for its column is written whole and
  // pushes the rest to the right. Free blocks are rounded down, where a file's blocks are rounded
  // up: 2147450880 bytes are 8454531 blocks of 254 with 6 bytes over. A free space of -1 shows as
  // -1 in both places.
  const std::vector<LineCase> cases = {
      {"one file", oxlist::totalsLine(1, 100, 0), "         1 File         100 Bytes              0 BLOCKS LISTED."},
      {"two files", oxlist::totalsLine(2, 0, 1), "       2 Files          0 Bytes              1 BLOCKS LISTED."},
      {"five digits", oxlist::totalsLine(12345, 10496, 41),
       "   12345 Files      10496 Bytes              41 BLOCKS LISTED."},
      {"past 2 GiB", oxlist::totalsLine(3, 3221225472LL, 0),
       "       3 Files 3221225472 Bytes              0 BLOCKS LISTED."},
      {"past 10 digits, shown whole", oxlist::totalsLine(8, 32212254720LL, -2),
       "       8 Files 32212254720 Bytes             -2 BLOCKS LISTED."},
      {"more than five count digits, shown whole", oxlist::totalsLine(100000, 0, 0),
       "   100000 Files          0 Bytes              0 BLOCKS LISTED."},
      {"no free space", oxlist::freeLine(0), "                        0 Bytes Free         0 BLOCKS FREE."},
      {"no such drive", oxlist::freeLine(-1), "                       -1 Bytes Free        -1 BLOCKS FREE."},
      {"free blocks rounded down", oxlist::freeLine(2147450880.0),
       "               2147450880 Bytes Free         8454531 BLOCKS FREE."},
      {"fourteen digits", oxlist::freeLine(12345678901234.0),
       "           12345678901234 Bytes Free         48605035044 BLOCKS FREE."},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.line, c.expected);
  }
}

// ------------------------------------------------- drives and volumes ---

TEST(OxlistDrives, SerialTexts) {
  // The upper 16 bits come first, and both halves are padded with zeros to four upper-case digits.
  const std::vector<std::pair<std::uint32_t, std::string>> cases = {
      {0x1A2B3C4Du, "1A2B-3C4D"}, {0x000000FFu, "0000-00FF"}, {0, "0000-0000"},
      {0xFFFFFFFFu, "FFFF-FFFF"}, {0xABCDEF01u, "ABCD-EF01"},
  };
  for (const auto& [serial, expected] : cases) EXPECT_EQ(oxlist::serialText(serial), expected);
}

TEST(OxlistDrives, LabelsLoseTheDotTheSearchInserts) {
  // DOS finds a label as a name of eight characters plus three, with a dot between them. Only the
  // first dot goes, so "A.B.C" keeps its second one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"MYGAMES1.23", "MYGAMES123"},   {"GAMES", "GAMES"}, {"ABCDEFGH", "ABCDEFGH"},
      {"ABCDEFGH.IJK", "ABCDEFGHIJK"}, {"A.B.C", "AB.C"},  {"", ""},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(oxlist::labelFromSearchName(name), expected);
}

TEST(OxlistDrives, FreeSpaceClusterArithmetic) {
  struct FreeCase {
    dos::FreeSpace space;
    double expected;
  };
  // The three numbers are sectors per cluster, free clusters and bytes per sector, and the result
  // is their product: 64 * 65535 * 512 = 2147450880. 0xFFFF in the first place is how DOS reports
  // an invalid drive and gives -1, which keeps it apart from a full disk's 0.
  const std::vector<FreeCase> cases = {
      {{0xFFFF, 1000, 512}, -1},
      {{8, 0, 512}, 0},
      {{1, 1, 1}, 1},
      {{64, 65535, 512}, 2147450880.0},
      {{0xFFFE, 0xFFFF, 0xFFFF}, 65534.0 * 65535.0 * 65535.0},  // beyond 32 bits, exact in a double
  };
  // Exact comparison of doubles is sound here, because the values are whole numbers below 2 to the
  // power of 53.
  for (const FreeCase& c : cases) EXPECT_EQ(oxlist::freeBytesFrom(c.space), c.expected);
}

TEST(OxlistDrives, ParentDirectories) {
  // A backslash at the end is passed over before the last part is removed, so both spellings of a
  // directory give the same parent. A root loses its backslash and then stays as "C:". A name
  // without a backslash leaves nothing, not even the drive of "A:GAMES".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\GAMES\\C64", "C:\\GAMES\\"},
      {"C:\\GAMES\\C64\\", "C:\\GAMES\\"},
      {"C:\\GAMES", "C:\\"},
      {"C:\\GAMES\\", "C:\\"},
      {"C:\\", "C:"},
      {"C:", "C:"},
      {"GAMES", ""},
      {"A:GAMES", ""},
  };
  // Taken by value on purpose: parentDirectory changes its argument in place, and the table is
  // const.
  for (auto [path, expected] : cases) {
    oxlist::parentDirectory(path);
    EXPECT_EQ(path, expected);
  }
}

using OxlistVolumeLine = Captured;

TEST_F(OxlistVolumeLine, LabelLineEndsItselfUncounted) {
  oxlist::ListerState state;
  // Without the flag the counter would stay at 0 for both forms, and the test could not tell the
  // counted line from the uncounted ones.
  state.pauseFlag = 1;
  oxlist::writeVolumeLine(state, 'D', false, "");
  // The form without a label counts as a line; the two labelled ones that follow leave the counter
  // where it is.
  EXPECT_EQ(state.lineCounter, 1);
  oxlist::writeVolumeLine(state, 'C', true, "GAMES");
  oxlist::writeVolumeLine(state, 'C', true, "MYGAMES123");
  EXPECT_EQ(state.lineCounter, 1);
  EXPECT_EQ(output,
            " Volume in Drive D has no label\n\r Volume in Drive C is GAMES\n\r Volume in Drive C is MYGAMES123\n\r");
}

// ------------------------------------------------------- JSON strings ---

TEST(OxlistJson, StringsAreEscapedAndAlwaysUtf8) {
  struct Case {
    std::string bytes;
    std::string literal;
  };
  const std::vector<Case> cases = {
      {"", "\"\""},
      {"GAME.OVX", "\"GAME.OVX\""},
      {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
      {"tab\tnew\nline\x01\x1F", "\"tab\\u0009new\\u000aline\\u0001\\u001f\""},
      {"\x7F", "\"\x7F\""},                                                          // DEL needs no escape
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},          // valid UTF-8 as it is
      {"bad\xFFname", "\"bad\xEF\xBF\xBDname\""},                                    // not UTF-8: U+FFFD
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                                  // an overlong "/"
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // a surrogate
      {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // past U+10FFFF
      {"cut \xE2\x82", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},                          // a sequence cut short
  };
  for (const Case& k : cases) {
    // The trace shows the input in hex, since several cases hold bytes that cannot be printed as
    // text.
    SCOPED_TRACE(oxlist::json::hexBytes(k.bytes));
    std::string literal;
    // The literal is appended, quotation marks included, so the string has to start empty for the
    // comparison.
    oxlist::json::appendString(literal, k.bytes);
    EXPECT_EQ(literal, k.literal);
    EXPECT_TRUE(oxlist::json::isValidUtf8(literal));
  }
  // One code point further, F4 90 80 80, is among the replaced cases above, so the limit is tested
  // from both sides.
  EXPECT_TRUE(oxlist::json::isValidUtf8("\xF4\x8F\xBF\xBF"));  // U+10FFFF itself
  EXPECT_FALSE(oxlist::json::isValidUtf8("\xF8\x88\x80\x80\x80"));
  // The length is given because the first byte is zero; without it the string would be built
  // empty.
  EXPECT_EQ(oxlist::json::hexBytes(std::string("\x00\xFF\x41", 3)), "00ff41");
}

TEST(OxlistJson, MembersAreSeparatedByCommas) {
  std::string out = "{";
  // The last argument marks the first member, which gets no comma before it. The calls that leave
  // it out write one, and the braces are the caller's task.
  oxlist::json::appendMember(out, "name", "X", true);
  // A size beyond 32 bits must come out whole, as plain digits.
  oxlist::json::appendNumber(out, "size", 5368709120LL);
  oxlist::json::appendBoolean(out, "locked", false);
  out += "}";
  EXPECT_EQ(out, "{\"name\":\"X\",\"size\":5368709120,\"locked\":false}");
}

}  // namespace
