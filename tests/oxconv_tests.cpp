// The converter: command line, source analysis, whole conversions on a
// scratch drive, the failures it reports, and the built program end to end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "oxconv/command.h"
#include "oxconv/convert.h"
#include "oxconv/copy_rule.h"
#include "oxconv/source.h"
#include "oxconv/texts.h"
#include "platform/dos/dos.h"
#include "platform/program/program.h"
#include "platform/screen/console_testing.h"
#include "tests/scratch_drive.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// ------------------------------------------------------------- helpers ---

using orvex::test::readHostFile;
using orvex::test::writeHostFile;

// Low byte first, as the load address stands in both file formats: 0x0801 gives 01 08. Bits above
// the sixteenth are masked off, so long32 can hand over either half of its value.
std::string word16(unsigned value) { return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)}; }

// Low word first, so the four bytes run from lowest to highest: 0x12345678 gives 78 56 34 12. A
// negative length is passed as its two's complement, 0xFFFFFFFE for -2.
std::string long32(std::uint32_t value) { return word16(value & 0xFFFF) + word16(value >> 16); }

// Bytes that differ from position to position, so that a misplaced copy shows.
std::string patternBytes(size_t n, unsigned seed = 7) {
  std::string bytes(n, '\0');
  // The factor 31 alone would repeat after 256 bytes. Adding one more for each 251 positions makes
  // bytes that lie 256 apart differ too, so a copy shifted by a whole page is caught. With the
  // default seed the first bytes are 7 and 38.
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 31 + seed + i / 251) & 0xFF);
  return bytes;
}

// The container header written out by hand, offset by offset.
std::string expectedHeader(unsigned load, std::uint32_t length, std::string_view name) {
  // Five marker bytes, then the load address at offsets 5 and 6 and the length at 7 to 10. The
  // length counts the data without the two address bytes that follow the header.
  std::string header = "C64\x01\x82"s + word16(load) + long32(length);
  header.resize(254, '\0');
  // The name field covers offsets 31 to 46. A longer name is cut at 16 bytes and a shorter one
  // keeps the 0x00 filling from the resize above.
  for (size_t i = 0; i < name.size() && i < 16; ++i) header[31 + i] = name[i];
  return header;
}

// The load address stands twice: in the header and again at offset 254, directly before the data
// at 256. `length` is written as given and need not match `data`, which lets tests build
// containers that are cut short or carry extra bytes.
std::string container(unsigned load, std::uint32_t length, std::string_view name, std::string_view data) {
  return expectedHeader(load, length, name) + word16(load) + std::string(data);
}

// A C64S tape image whose first entry loads at `start` and ends at `end`
// (the 32 bits at offset 68), named `name`, with `data` at offset 1024.
std::string tapeImage(unsigned start, std::uint32_t end, std::string_view name, std::string_view data,
                      std::string_view signature = "C64S tape file") {
  // Each replace below swaps a range for one of the same size, so the image stays 1024 bytes long
  // and the later offsets hold. Data then begin at offset 1024, which the analysis reports as the
  // 1-based position 1025.
  std::string image(1024, '\0');
  image.replace(0, signature.size(), signature);
  image.replace(66, 2, word16(start));
  image.replace(68, 4, long32(end));
  std::string field(name.substr(0, 16));
  // Pads with 0x00, not spaces. The difference matters to the analysis: "FILE" followed by twelve
  // spaces is treated unlike a bare "FILE".
  field.resize(16, '\0');
  image.replace(80, 16, field);
  return image + std::string(data);
}

// Tests compare this with the whole captured output, so a stray prompt or an extra line makes them
// fail as well as a wrong kind.
std::string toContainerMessages(std::string_view kind) {
  return "\nConverting "s + std::string(kind) + " file to OVX format.\nFile converted.\n";
}

std::string toRawMessages(std::string_view source) {
  return "\nConverting "s + std::string(source) + " to raw binary file.\nFile converted.\n";
}

// What one run of the converter gave.
struct Outcome {
  int status = -1;     // exit status
  std::string output;  // standard output
  std::string report;  // failure report (in-process) or standard error (program)
};

// ------------------------------------------------ the command line ---

struct SplitCase {
  std::string text;
  std::vector<std::string> words;
};

class SplitCommandWords : public ::testing::TestWithParam<SplitCase> {};

// The list has a fixed number of slots and a count of those in use, so the comparison copies just
// the first `count` words.
TEST_P(SplitCommandWords, GivesTheWordsInOrder) {
  const oxconv::WordList list = oxconv::splitCommandWords(GetParam().text);
  std::vector<std::string> words(list.words.begin(), list.words.begin() + list.count);
  EXPECT_EQ(words, GetParam().words);
}

// A single space ends a word, so a run of n spaces between words yields n - 1 empty ones: three
// spaces in "A   B" give two. The last character joins the last word whatever it is, hence "A "
// keeps its space and a closing quote is not lost.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandWords,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"A.PRG", {"A.PRG"}}, SplitCase{"A.PRG B.OVX", {"A.PRG", "B.OVX"}},
                      SplitCase{"A.PRG  B.OVX", {"A.PRG", "", "B.OVX"}},  // two spaces: an empty word
                      SplitCase{"A   B", {"A", "", "", "B"}},
                      SplitCase{"\"MY GAME.PRG\" B", {"\"MY GAME.PRG\"", "B"}},  // quotes kept, space inside
                      SplitCase{"A /N:\"MY GAME\" B", {"A", "/N:\"MY GAME\"", "B"}},
                      SplitCase{"A \"B C D", {"A", "\"B C D"}},                   // unclosed quote takes the rest
                      SplitCase{"A B\"", {"A", "B\""}}, SplitCase{"A ", {"A "}},  // the last character always counts
                      SplitCase{"1 2 3 4 5 6 7 8 9 10 11", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}},
                      SplitCase{"1 2 3 4 5 6 7 8 9 10 11 12 13",  // room for eleven words
                                {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}}));

// Trimming matters because the splitter would keep a trailing space as part of the last word.
// Upper-casing must leave bytes from 0x80 up alone, since those are letters of the DOS code page
// and not ASCII.
TEST(CommandText, UpperCasesAsciiLettersAndTrimsSpaces) {
  EXPECT_EQ(oxconv::commandText("  a.prg b.OVX /n:test  "), "A.PRG B.OVX /N:TEST");
  EXPECT_EQ(oxconv::commandText("\x84\x94z\t"), "\x84\x94Z\t");  // CP437 letters and tabs stay as they are
  EXPECT_EQ(oxconv::commandText("    "), "");
}

// The names and the prompt flag are compared for the convert action alone; rows that expect help
// or a refusal leave them blank.
struct CommandLineCase {
  std::string tail;
  oxconv::CommandAction action;
  std::string source;
  std::string destination;
  std::string extendedName;
  bool prompt;
};

class ReadCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(ReadCommandLine, SetsNamesAndSwitches) {
  const CommandLineCase& c = GetParam();
  oxconv::ConversionSettings settings;
  // An assertion rather than an expectation: with the wrong action the settings below would mean
  // nothing, so the test stops here.
  ASSERT_EQ(oxconv::readCommandLine(c.tail, settings), c.action);
  if (c.action != oxconv::CommandAction::convert) return;
  EXPECT_EQ(settings.sourceName, c.source);
  EXPECT_EQ(settings.destinationName, c.destination);
  EXPECT_EQ(settings.extendedName, c.extendedName);
  EXPECT_EQ(settings.promptForName, c.prompt);
}

constexpr auto kHelp = oxconv::CommandAction::showHelp;
constexpr auto kConvert = oxconv::CommandAction::convert;
constexpr auto kTooMany = oxconv::CommandAction::tooManyNames;

// The rows fix an order of precedence. A /? among the first eleven words wins, then more than two
// names is refused, then fewer than two names shows help, and what is left is converted. Quotes
// stay on file names but are taken off the extended name by dropping its first and last character,
// so "AB without a closing quote becomes A. Words past the eleventh are still sorted into switches
// and names, but a /? there no longer brings up help.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadCommandLine,
    ::testing::Values(
        CommandLineCase{"", kHelp, "", "", "", false}, CommandLineCase{"A.PRG", kHelp, "", "", "", false},
        CommandLineCase{"/N /N:X", kHelp, "", "", "", false},  // only switches
        CommandLineCase{"/N A.PRG", kHelp, "", "", "", false},
        CommandLineCase{"A.PRG B.OVX /?", kHelp, "", "", "", false},
        CommandLineCase{"/? A.PRG B.OVX", kHelp, "", "", "", false},
        CommandLineCase{"a.prg b.ovx", kConvert, "A.PRG", "B.OVX", "", false},
        CommandLineCase{"  A.PRG  B.OVX  ", kConvert, "A.PRG", "B.OVX", "", false},
        CommandLineCase{"A.PRG B.OVX C", kTooMany, "", "", "", false},  // the shell expanded *.PRG
        CommandLineCase{"A.PRG B.PRG C.PRG /N", kTooMany, "", "", "", false},
        CommandLineCase{"A.PRG B.PRG C.PRG /?", kHelp, "", "", "", false},  // help still first
        CommandLineCase{"A.PRG B.OVX /n:test", kConvert, "A.PRG", "B.OVX", "TEST", false},
        CommandLineCase{"/N:X A B", kConvert, "A", "B", "X", false},
        CommandLineCase{"A B /N:\"MY GAME\"", kConvert, "A", "B", "MY GAME", false},
        CommandLineCase{"A B /N:\"AB", kConvert, "A", "B", "A", false},  // unclosed: loses the B
        CommandLineCase{"A B /N:\"", kConvert, "A", "B", "", false},     // fewer than two characters
        CommandLineCase{"A B /N:", kConvert, "A", "B", "", false},
        CommandLineCase{"A B /N:X /N:Y", kConvert, "A", "B", "Y", false},  // the later name wins
        CommandLineCase{"/N A B", kConvert, "A", "B", "", true},
        CommandLineCase{"A /n B", kConvert, "A", "B", "", true},
        CommandLineCase{"A B /N:X /N", kConvert, "A", "B", "X", true},
        CommandLineCase{"A B /NX", kTooMany, "", "", "", false},  // no switch: a third name
        CommandLineCase{"/X A", kConvert, "/X", "A", "", false},  // not a switch: a file name
        CommandLineCase{"A B /?X", kTooMany, "", "", "", false},
        CommandLineCase{"A B /N:X/?", kConvert, "A", "B", "X/?", false},
        CommandLineCase{"\"A B.PRG\" C", kConvert, "\"A B.PRG\"", "C", "", false},
        // One word each, as the command tail passes a switch with a space.
        CommandLineCase{"GAME.PRG /N:\"MY GAME\" B.OVX", kConvert, "GAME.PRG", "B.OVX", "MY GAME", false},
        CommandLineCase{"\"MY GAME.PRG\" \"NEW GAME.OVX\"", kConvert, "\"MY GAME.PRG\"", "\"NEW GAME.OVX\"", "", false},
        CommandLineCase{"1 2 3 4 5 6 7 8 9 10 /?", kHelp, "", "", "", false},                // the eleventh word counts
        CommandLineCase{"1 2 3 4 5 6 7 8 9 10 11 /?", kTooMany, "", "", "", false},          // a twelfth does not
        CommandLineCase{"A B /N /N /N /N /N /N /N /N /N /N", kConvert, "A", "B", "", true},  // past the slots: switches
        CommandLineCase{"A B /N /N /N /N /N /N /N /N /N C", kTooMany, "", "", "", false}));  // and names

// The predicate is also handed to dos::commandTail, which has to tell switches from host paths;
// this is why "~/games/x.prg" and "a/n" must not match. After "/N:" the rest of the word is free
// text, spaces included, while "/NX" without the colon is no switch.
TEST(IsSwitchWord, KnowsTheThreeSwitchesInEitherCase) {
  for (const char* word : {"/?", "/N", "/n", "/N:", "/n:My Game", "/N:\"X\""})
    EXPECT_TRUE(oxconv::isSwitchWord(word)) << word;
  for (const char* word : {"/NX", "/X", "a/n", "/", "N:", "/?/", " /N", "~/games/x.prg"})
    EXPECT_FALSE(oxconv::isSwitchWord(word)) << word;
}

// ------------------------------------------------ the source analysis ---

struct WindowCase {
  // Becomes the test's name through the generator at the end of the table, so two rows must still
  // differ after punctuation and spaces have turned into underscores.
  const char* what;
  std::string bytes;  // the start of the source
  // Signed 32 bits, so a file of 2 GiB or more shows up as a negative size.
  std::int32_t size;  // its directory size
  std::string name;   // the source name as the driver holds it
  int kind;
  unsigned load;  // checked for every kind but container
  std::int32_t length;
  // A 1-based file position: 3 is the byte after the two address bytes, and 1025 the first byte
  // after the 1024 bytes that precede tape data.
  std::int64_t start;
  std::string defaultName;
};

class AnalyseWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(AnalyseWindow, GivesKindAndValues) {
  const WindowCase& c = GetParam();
  std::string window = c.bytes;
  // The analyser gets a bare pointer and no length, so the buffer must have the full window size.
  // Short starts are filled with 0x00, just as a short file on disk reads.
  window.resize(oxconv::kWindowSize, '\0');
  const oxconv::SourceAnalysis a =
      oxconv::analyseWindow(reinterpret_cast<const unsigned char*>(window.data()), c.size, c.name);
  EXPECT_EQ(a.kind, c.kind);
  EXPECT_EQ(a.dataLength, c.length);
  // For a container the analysis is held to its kind and length alone; the address, start and name
  // in those rows are placeholders.
  if (c.kind == oxconv::kindContainer) return;
  EXPECT_EQ(a.loadAddress, c.load);
  EXPECT_EQ(a.dataStart, c.start);
  EXPECT_EQ(a.defaultName, c.defaultName);
}

// The 1024 bytes before the tape data are enough here, because the analysis works from the
// signature and the first entry and not from the data.
std::string tapeWindow(unsigned start, std::uint32_t end, std::string_view name,
                       std::string_view signature = "C64S tape file") {
  return tapeImage(start, end, name, "", signature);
}

// These two limits are the expected results where a tape's end address would carry the length out
// of 32 bits.
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

// Without a known signature the first two bytes are the load address and the length is the size
// less two: 1000 gives 998, an empty file -2. The smallest 32-bit size stays as it is instead of
// wrapping around. "C6" read as an address is 0x3643. A tape's length is end - start + 1, so
// 0x0801 to 0x0900 gives 256 and 0x0900 to 0x0800 gives -255; results outside 32 bits are held at
// the limits. An entry name of "FILE" and twelve spaces is replaced by the source's own name
// without its path and last four characters, which leaves nothing of "GAME".
INSTANTIATE_TEST_SUITE_P(
    Cases, AnalyseWindow,
    ::testing::Values(
        WindowCase{"pc-dos", "\x00\xC0"s + patternBytes(998), 1000, "GAME.PRG", oxconv::kindPcDos, 0xC000, 998, 3,
                   "GAME.PRG"},
        WindowCase{"basic start", "\x01\x08\x0B\x08", 300, "HELLO.PRG", oxconv::kindBasicStart, 0x0801, 298, 3,
                   "HELLO.PRG"},
        WindowCase{"name with drive and directory", "\x00\x10"s, 10, "C:\\GAMES\\LONGNAME.PRG", oxconv::kindPcDos,
                   0x1000, 8, 3, "LONGNAME.PRG"},
        WindowCase{"empty pc-dos file", "", 0, "E.PRG", oxconv::kindPcDos, 0, -2, 3, "E.PRG"},
        WindowCase{"one byte", "\x07", 1, "E.PRG", oxconv::kindPcDos, 0x0007, -1, 3, "E.PRG"},
        WindowCase{"size lookup failed", "\x00\xC0"s, 0, "E.PRG", oxconv::kindPcDos, 0xC000, -2, 3, "E.PRG"},
        WindowCase{"size beyond 2 GiB keeps its sign", "\x00\xC0"s, kMin32, "E.PRG", oxconv::kindPcDos, 0xC000, kMin32,
                   3, "E.PRG"},
        WindowCase{"container", container(0x0801, 0x12345678, "X", ""), 300, "GAME.PRG", oxconv::kindContainer, 0,
                   0x12345678, 0, ""},
        WindowCase{"container, negative length", container(0x0801, 0xFFFFFFFE, "X", ""), 300, "X",
                   oxconv::kindContainer, 0, -2, 0, ""},
        WindowCase{"C64 and another marker", "C64\x02\x82", 300, "X.OVX", oxconv::kindPcDos, 0x3643, 298, 3, "X.OVX"},
        WindowCase{"tape, FILE entry", tapeWindow(0x0801, 0x0900, "FILE            "), 2000, "GAME.T64",
                   oxconv::kindTapeImage, 0x0801, 256, 1025, "GAME"},
        WindowCase{"tape, FILE entry, path", tapeWindow(0x0801, 0x0900, "FILE            "), 2000,
                   "C:\\TAPES\\GAME.T64", oxconv::kindTapeImage, 0x0801, 256, 1025, "GAME"},
        WindowCase{"tape, FILE entry, short source name", tapeWindow(0x0801, 0x0900, "FILE            "), 2000, "GAME",
                   oxconv::kindTapeImage, 0x0801, 256, 1025, ""},
        WindowCase{"tape, FILE without its spaces", tapeWindow(0x0801, 0x0900, "FILE"), 2000, "GAME.T64",
                   oxconv::kindTapeImage, 0x0801, 256, 1025, "FILE"},
        WindowCase{"tape, unsigned start", tapeWindow(0xC000, 0xC0FF, "DEMO            "), 2000, "D.T64",
                   oxconv::kindTapeImage, 0xC000, 256, 1025, "DEMO            "},
        WindowCase{"tape, end below start", tapeWindow(0x0900, 0x0800, "X"), 2000, "D.T64", oxconv::kindTapeImage,
                   0x0900, -255, 1025, "X"},
        WindowCase{"tape, bytes after the end address", tapeWindow(0x0801, 0x00010900, "X"), 2000, "D.T64",
                   oxconv::kindTapeImage, 0x0801, 0x10900 - 0x0801 + 1, 1025, "X"},
        WindowCase{"tape, wild end far below start", tapeWindow(0x0801, 0x80000000, "X"), 2000, "D.T64",
                   oxconv::kindTapeImage, 0x0801, kMin32, 1025, "X"},
        WindowCase{"tape, wild end far above start", tapeWindow(0x0000, 0x7FFFFFFF, "X"), 2000, "D.T64",
                   oxconv::kindTapeImage, 0x0000, kMax32, 1025, "X"},
        WindowCase{"tape, signature differs", tapeWindow(0x0801, 0x0900, "X", "C64S tape imag"), 2000, "D.T64",
                   oxconv::kindPcDos, 0x3643, 1998, 3, "D.T64"},
        WindowCase{"tape, signature differs in case", tapeWindow(0x0801, 0x0900, "X", "C64S TAPE FILE"), 2000, "D.T64",
                   oxconv::kindPcDos, 0x3643, 1998, 3, "D.T64"}),
    [](const auto& info) {
      // Test names may hold letters, digits and underscores, so everything else in the description
      // is replaced.
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// kindBasicStart is a kind of its own in the analysis but shares the name "Unknown" with values
// outside the list, and that word reaches the user in the conversion message.
TEST(KindName, NamesKindThreeUnknown) {
  EXPECT_EQ(oxconv::kindName(oxconv::kindPcDos), "PC-DOS");
  EXPECT_EQ(oxconv::kindName(oxconv::kindContainer), "ORVEX");
  EXPECT_EQ(oxconv::kindName(oxconv::kindTapeImage), "C64S Tape");
  EXPECT_EQ(oxconv::kindName(oxconv::kindBasicStart), "Unknown");
  EXPECT_EQ(oxconv::kindName(-1), "Unknown");
}

// ------------------------------------------------ the scratch drive ---

// A temporary directory mounted as drive C: and made current, with standard
// output captured; the converter runs in-process against it. The built
// program's standard streams go to files beside the drive, in `io`.
class ScratchDrive : public orvex::test::ScratchDrive {
 protected:
  // The `io` directory lies beside the drive and not in it, so the stream files of runProgram
  // never show up in names() or in a snapshot of the drive.
  ScratchDrive()
      : orvex::test::ScratchDrive(
            {.prefix = "oxconv-test", .drives = {{'C', "drive"}}, .directories = {"io"}, .workingDirectory = "drive"}) {
  }

  void SetUp() override {
    orvex::test::ScratchDrive::SetUp();
    // A fatal failure in the base class returns from its SetUp alone and does not stop this one,
    // so it has to be asked for before the drive is used.
    if (HasFatalFailure()) return;
    drive = driveRoot('C');
    io = root_ / "io";
    // The console keeps a pointer to this member, so it must be taken back in TearDown before the
    // fixture goes away.
    console::captureStandardOutput(&captured);
  }

  // Both console hooks point into strings owned by the test. The input hook is normally cleared by
  // convert already; clearing it again covers an exception other than ProgramExit, which would
  // leave convert early.
  void TearDown() override {
    console::captureStandardOutput(nullptr);
    console::scriptLineInput(nullptr);
    orvex::test::ScratchDrive::TearDown();
  }

  fs::path file(std::string_view name) const { return drive / name; }
  // Both helpers work on host files directly, without the DOS name handling, so a test sees the
  // exact name and bytes that ended up on the disk.
  void put(std::string_view name, std::string_view bytes) const { writeHostFile(file(name), bytes); }
  std::string get(std::string_view name) const { return readHostFile(file(name)); }

  // The host names in the drive's root, to see that nothing else was left behind.
  std::set<std::string> names() const {
    // A set, because a directory is listed in no fixed order. Subdirectories and leftover
    // temporary files are included, which is what makes an exact comparison worthwhile.
    std::set<std::string> all;
    for (const auto& entry : fs::directory_iterator(drive)) all.insert(entry.path().filename().string());
    return all;
  }

  // Runs the converter in-process on a command tail; `typed` feeds the prompt.
  Outcome convert(std::string_view tail, std::optional<std::string> typed = std::nullopt) {
    // Several tests convert more than once, so the output of the run before must go first.
    captured.clear();
    std::string input = typed.value_or("");
    // No value and an empty string are different cases: without a value no input is scripted,
    // while an empty string is an input that has already ended.
    if (typed) console::scriptLineInput(&input);
    Outcome outcome;
    // The converter can end in two ways, by returning a status or by throwing dos::ProgramExit
    // with a status and a report. Both are folded into one Outcome, and the report stays empty on
    // a normal return.
    try {
      oxconv::ConversionSettings settings;
      outcome.status = oxconv::runConverter(tail, settings);
    } catch (const dos::ProgramExit& exit) {
      outcome.status = exit.status;
      outcome.report = exit.report;
    }
    // `input` is a local string, so the console must let go of it before this method returns.
    console::scriptLineInput(nullptr);
    outcome.output = captured;
    return outcome;
  }

  // Runs the built program in the drive's root with C: mounted on it.
  // `limitBlocks` sets `ulimit -f` (512-byte blocks) first.
  Outcome runProgram(const std::vector<std::string>& arguments, std::string_view input = "",
                     std::optional<int> limitBlocks = std::nullopt, std::string_view program = "oxconv") const {
    const fs::path binary = fs::path(ORVEX_BINARY_DIR) / "oxconv" / program;
    // The outer shell enters the drive and sets the environment. The inner one receives the
    // program as $0 and its arguments as "$@", which avoids a second round of quoting. Paths and
    // arguments stand in single quotes and so must not contain one themselves. HOME is the drive
    // as well, so anything written to the home directory would appear in names().
    std::string command =
        "cd '" + drive.string() + "' && HOME='" + drive.string() + "' ORVEX_DRIVES='C=" + drive.string() + "' sh -c '";
    // Set in the inner shell, so the limit holds for the program it turns into and not for the
    // test process.
    if (limitBlocks) command += "ulimit -f " + std::to_string(*limitBlocks) + "; ";
    // With exec the program takes the place of the inner shell, so no shell stays behind between
    // it and the reported status.
    command += "exec \"$0\" \"$@\"' '" + binary.string() + "'";
    for (const auto& argument : arguments) command += " '" + argument + "'";
    // Standard input is a file and never a terminal, even when `input` is empty; the program then
    // finds end of input at once.
    writeHostFile(io / "stdin", input);
    command +=
        " <'" + (io / "stdin").string() + "' >'" + (io / "stdout").string() + "' 2>'" + (io / "stderr").string() + "'";
    const int raw = std::system(command.c_str());
    Outcome outcome;
    // A death by signal becomes 128 plus its number, the shells' own convention, so it cannot be
    // mistaken for the converter's status 1.
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    outcome.output = readHostFile(io / "stdout");
    outcome.report = readHostFile(io / "stderr");
    return outcome;
  }

  fs::path drive, io;
  // Filled by the console while a conversion runs in-process; convert empties it first and copies
  // it into the Outcome afterwards.
  std::string captured;
};

// ---------------------------------------------------- analysis on disk ---

TEST_F(ScratchDrive, AnalysisLooksUpTheSizeUnderTheNameAsGiven) {
  fs::create_directories(file("GAMES"));
  put("GAMES/X.PRG", "\x00\xC0"s + patternBytes(98));
  const oxconv::SourceAnalysis a = oxconv::analyseSource("C:\\GAMES\\X.PRG");
  EXPECT_EQ(a.kind, oxconv::kindPcDos);
  EXPECT_EQ(a.loadAddress, 0xC000);
  // The file has 100 bytes, two of which are the load address.
  EXPECT_EQ(a.dataLength, 98);
  EXPECT_EQ(a.defaultName, "X.PRG");
  EXPECT_EQ(oxconv::sourceFileSize("C:/GAMES/X.PRG"), 100);
  EXPECT_EQ(oxconv::sourceFileSize("GAMES\\X.PRG"), 100);
  // The size lookup answers 0 for a missing file or directory and reports nothing; the failure
  // report comes from analyseSource.
  EXPECT_EQ(oxconv::sourceFileSize("C:\\GAMES\\NONE.PRG"), 0);
  EXPECT_EQ(oxconv::sourceFileSize("C:\\NOWHERE\\X.PRG"), 0);
}

// The directory lookup has to include entries with the read-only and hidden attributes; otherwise
// the size would come back as 0 and the length as -2.
TEST_F(ScratchDrive, SizeLookupFindsReadOnlyAndHiddenFiles) {
  put("RO.PRG", patternBytes(40));
  fs::permissions(file("RO.PRG"), fs::perms::owner_read | fs::perms::group_read);
  put(".hidden", patternBytes(50));
  std::string hiddenName;
  // A host name that begins with a dot has no plain DOS spelling, so the test asks for the one the
  // drive layer gives it.
  ASSERT_TRUE(dos::hostToDosPath(file(".hidden").string(), hiddenName));
  EXPECT_EQ(oxconv::sourceFileSize("RO.PRG"), 40);
  EXPECT_EQ(oxconv::sourceFileSize(hiddenName), 50);
  EXPECT_EQ(oxconv::analyseSource("RO.PRG").dataLength, 38);
  EXPECT_EQ(oxconv::analyseSource(hiddenName).dataLength, 48);
}

TEST_F(ScratchDrive, AnalysisReadsZerosPastTheEndAndRepeatsItself) {
  // Sixty bytes keep the 14-character signature but cut off the first entry, so its addresses and
  // name all read as 0x00.
  put("SHORT.T64", tapeImage(0x0801, 0x0900, "FILE            ", "").substr(0, 60));
  const oxconv::SourceAnalysis first = oxconv::analyseSource("SHORT.T64");
  EXPECT_EQ(first.kind, oxconv::kindTapeImage);
  EXPECT_EQ(first.loadAddress, 0);  // offset 66 lies past the end
  // Start and end are both 0, and 0 - 0 + 1 is 1.
  EXPECT_EQ(first.dataLength, 1);
  // The second call must not be affected by what the first one read or left open.
  const oxconv::SourceAnalysis again = oxconv::analyseSource("SHORT.T64");
  EXPECT_EQ(again.dataLength, first.dataLength);
  EXPECT_EQ(oxconv::sourceKindName("SHORT.T64"), "C64S Tape");
  EXPECT_EQ(get("SHORT.T64").size(), 60u);  // analysing never writes
}

// The source is given as a bare name, yet the report shows its full DOS path. The last check makes
// sure that looking for the file did not create it.
TEST_F(ScratchDrive, AnalysingAMissingSourceReportsItAndCreatesNothing) {
  try {
    oxconv::analyseSource("MISSING.PRG");
    FAIL() << "no failure report";
  } catch (const dos::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 1);
    EXPECT_NE(exit.report.find("File not found"), std::string::npos) << exit.report;
    EXPECT_NE(exit.report.find("C:\\MISSING.PRG"), std::string::npos) << exit.report;
  }
  EXPECT_TRUE(names().empty());
}

// ------------------------------------------------ copying in chunks ---

struct CopyCase {
  // Bytes asked for; zero and negative counts are valid and copy nothing.
  std::int64_t count;
  // Chunks are 254 bytes each: with 511 bytes to copy, two chunks take 508 and leave 3 single
  // bytes.
  std::int64_t chunks;
  std::int64_t singles;
};

class CopyRule : public ScratchDrive, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyRule, ChunksWhileMoreThan256BytesRemain) {
  const CopyCase& c = GetParam();
  const std::string data = patternBytes(2000, 3);
  put("SRC", data);
  dos::File source, destination;
  ASSERT_EQ(dos::open(source, "SRC", dos::OpenMode::existing), 0);
  // This mode creates DST, which does not exist yet, whereas the source is opened in a mode that
  // expects it to be there.
  ASSERT_EQ(dos::open(destination, "DST", dos::OpenMode::binaryAccess), 0);
  oxconv::CopyTally tally;
  // Positions are 1-based, so reading starts at index 4 of the data and writing at index 2 of the
  // new file.
  oxconv::copyByRule(source, 5, destination, 3, c.count, &tally);
  // Closed before its bytes are compared, so whatever is still buffered reaches the disk first,
  // and a failed write shows here.
  ASSERT_EQ(dos::close(destination), 0);
  ASSERT_EQ(dos::close(source), 0);
  EXPECT_EQ(tally.chunks, c.chunks);
  EXPECT_EQ(tally.singleBytes, c.singles);
  // Positions 1 and 2 were never written: the file grew with 0x00 before them.
  const std::int64_t copied = std::max<std::int64_t>(c.count, 0);
  // With nothing to copy the file stays empty; the two bytes of 0x00 come into being with the
  // first write at position 3.
  const std::string expected = copied ? std::string(2, '\0') + data.substr(4, static_cast<size_t>(copied)) : "";
  EXPECT_EQ(get("DST"), expected);
}

// The rows sit on both sides of the limit. 256 bytes go one at a time, 257 make one chunk and 3
// singles, 510 leave exactly 256 after one chunk, and 511 need a second. The last count, 1996,
// reaches the end of the 2000-byte source.
INSTANTIATE_TEST_SUITE_P(Counts, CopyRule,
                         ::testing::Values(CopyCase{-3, 0, 0}, CopyCase{0, 0, 0}, CopyCase{1, 0, 1},
                                           CopyCase{256, 0, 256}, CopyCase{257, 1, 3}, CopyCase{510, 1, 256},
                                           CopyCase{511, 2, 3}, CopyCase{1000, 3, 238}, CopyCase{1996, 7, 218}));

// A copy into a temporary file with bytes already waiting in its buffer, as
// a conversion makes one: the bulk goes over in the kernel (ranges alike
// within their pages) or through a buffer, the bytes past a short source read
// as 0x00, and the result is the chunked copy's (copyByRule).
struct KernelCopyCase {
  size_t sourceSize;
  std::int64_t count;
  std::int64_t from;  // 1-based source position; the destination's is 7
};

class KernelCopy : public ScratchDrive, public ::testing::WithParamInterface<KernelCopyCase> {};

TEST_P(KernelCopy, GivesTheCopyRulesBytes) {
  const KernelCopyCase& c = GetParam();
  const std::string data = patternBytes(c.sourceSize, 5);
  put("SRC", data);
  dos::File source, destination;
  ASSERT_EQ(dos::open(source, "SRC", dos::OpenMode::existing), 0);
  ASSERT_EQ(dos::createTemporary(destination, "DST", "SRC"), 0);
  const std::string head = "HEADER";
  // Six bytes fill positions 1 to 6, so the copy at 7 follows without a gap. They may still be in
  // the buffer at that moment, so the copy has to put them in the file ahead of its own bytes.
  ASSERT_EQ(dos::writeAt(destination, 1, reinterpret_cast<const unsigned char*>(head.data()), head.size()), 0);
  oxconv::copyBytes(source, c.from, destination, 7, c.count);
  ASSERT_EQ(dos::commitTemporary(destination), 0);
  ASSERT_EQ(dos::close(source), 0);
  // A start beyond the source, as with position 6000 in 5000 bytes, is brought back to the end,
  // because substr throws for a position past the string's size. The resize below then supplies
  // the zeros.
  const size_t skip = std::min(static_cast<size_t>(c.from - 1), data.size());
  std::string expected = head + data.substr(skip, static_cast<size_t>(c.count));
  expected.resize(head.size() + static_cast<size_t>(c.count), '\0');
  EXPECT_EQ(get("DST"), expected);
}

// Start 7 matches the destination's position within a page and start 3 does not, so both ways of
// copying are used. Several counts run past the source: 9000 bytes from position 3 of 5000 are
// 4998 real ones and 4002 zeros. The empty source and the start at 6000 give zeros alone.
INSTANTIATE_TEST_SUITE_P(Sizes, KernelCopy,
                         ::testing::Values(KernelCopyCase{3 << 20, (3 << 20) - 2, 3}, KernelCopyCase{5000, 4998, 3},
                                           KernelCopyCase{5000, 9000, 3}, KernelCopyCase{0, 300, 3},
                                           KernelCopyCase{70000, 1000, 3}, KernelCopyCase{3 << 20, (3 << 20) - 6, 7},
                                           KernelCopyCase{100000, 200000, 7}, KernelCopyCase{100000, 200000, 3},
                                           KernelCopyCase{5000, 300, 6000}));

// ------------------------------------------------ whole conversions ---

TEST_F(ScratchDrive, PcDosFileBecomesAContainerOf254PlusItsSize) {
  const std::string data = patternBytes(1000);
  put("GAME.PRG", "\x00\xC0"s + data);
  // In-process the tail is raw text, so its upper-cased form also names the new file: the result
  // is GAME.OVX.
  const Outcome o = convert("game.prg game.ovx");
  ASSERT_EQ(o.status, 0) << o.report;
  EXPECT_EQ(o.output, toContainerMessages("PC-DOS"));
  const std::string written = get("GAME.OVX");
  // The source's own two address bytes are copied along with the data, so the container is the
  // header plus the complete file of 1002 bytes, although its length field says 1000.
  ASSERT_EQ(written.size(), 254u + 1002u);
  EXPECT_EQ(written.substr(0, 254), expectedHeader(0xC000, 1000, "GAME.PRG"));
  EXPECT_EQ(written.substr(254), "\x00\xC0"s + data);
}

// The load address 0x0801 changes the kind and its name in the message, but the container is built
// like that of any other program file. The quotes around the name are not stored.
TEST_F(ScratchDrive, BasicStartFileIsNamedUnknownInTheMessage) {
  put("HELLO.PRG", "\x01\x08"s + patternBytes(300));
  const Outcome o = convert("HELLO.PRG HELLO.OVX /N:\"MY HELLO\"");
  ASSERT_EQ(o.status, 0) << o.report;
  EXPECT_EQ(o.output, toContainerMessages("Unknown"));
  EXPECT_EQ(get("HELLO.OVX"), container(0x0801, 300, "MY HELLO", patternBytes(300)));
}

// The default name drops the drive and directory. LONGNAME.PRG has 12 bytes and is filled up with
// four of 0x00, while a given name of 19 letters keeps its first 16.
TEST_F(ScratchDrive, LongNamesAreCutTo16Bytes) {
  fs::create_directories(file("GAMES"));
  put("GAMES/LONGNAME.PRG", "\x00\x10"s + "xy");
  ASSERT_EQ(convert("C:\\GAMES\\LONGNAME.PRG OUT.OVX").status, 0);
  EXPECT_EQ(get("OUT.OVX").substr(31, 16), "LONGNAME.PRG\0\0\0\0"s);
  ASSERT_EQ(convert("C:\\GAMES\\LONGNAME.PRG OUT2.OVX /N:ABCDEFGHIJKLMNOPQRS").status, 0);
  EXPECT_EQ(get("OUT2.OVX").substr(31, 16), "ABCDEFGHIJKLMNOP");
}

TEST_F(ScratchDrive, TapeImageFirstEntryBecomesAContainer) {
  const std::string data = patternBytes(256);
  // The length comes from the addresses, 0x0900 - 0x0801 + 1 = 256, so the bytes after the first
  // entry's data must not reach the container.
  put("GAME.T64", tapeImage(0x0801, 0x0900, "FILE            ", data + "trailing entries"));
  const Outcome o = convert("GAME.T64 GAME.OVX");
  ASSERT_EQ(o.status, 0) << o.report;
  EXPECT_EQ(o.output, toContainerMessages("C64S Tape"));
  EXPECT_EQ(get("GAME.OVX"), container(0x0801, 256, "GAME", data));
}

// The entry promises 0xC0FF - 0xC000 + 1 = 256 bytes and the image holds three, so 253 zeros
// complete the container.
TEST_F(ScratchDrive, TapeDataPastTheImageEndReadAsZeros) {
  put("CUT.T64", tapeImage(0xC000, 0xC0FF, "DEMO", "abc"));
  ASSERT_EQ(convert("CUT.T64 CUT.OVX").status, 0);
  EXPECT_EQ(get("CUT.OVX"), container(0xC000, 256, "DEMO", "abc" + std::string(253, '\0')));
}

// Sizes 0 and 1 less the two address bytes give -2 and -1, stored as 0xFFFFFFFE and 0xFFFFFFFF.
// The containers still have their 256 bytes of header and address, with 0x00 for address bytes the
// source lacks.
TEST_F(ScratchDrive, ShortSourcesWriteTheirNegativeLength) {
  put("EMPTY.PRG", "");
  put("ONE.PRG", "\x07");
  ASSERT_EQ(convert("EMPTY.PRG EMPTY.OVX").status, 0);
  ASSERT_EQ(convert("ONE.PRG ONE.OVX").status, 0);
  EXPECT_EQ(get("EMPTY.OVX"), container(0x0000, 0xFFFFFFFE, "EMPTY.PRG", ""));
  EXPECT_EQ(get("ONE.OVX"), container(0x0007, 0xFFFFFFFF, "ONE.PRG", ""));
}

TEST_F(ScratchDrive, ContainerBecomesTheRawFileOfLengthPlusTwo) {
  const std::string data = patternBytes(700);
  put("GAME.OVX", container(0x0801, 700, "ANY NAME", data) + "ignored beyond the length");
  // An extended name has no place in a raw file, so both name switches are accepted and ignored.
  // Comparing the whole output shows that the scripted answer was not asked for.
  const Outcome o = convert("GAME.OVX GAME.PRG /N:X /N", "never asked\n");
  ASSERT_EQ(o.status, 0) << o.report;
  EXPECT_EQ(o.output, toRawMessages("GAME.OVX"));
  EXPECT_EQ(get("GAME.PRG"), "\x01\x08"s + data);
}

// Of the 600 stated bytes three exist; the raw file still gets its full 602 bytes with the
// address.
TEST_F(ScratchDrive, ContainerShorterThanItsLengthGivesZeros) {
  put("CUT.OVX", container(0x1000, 600, "CUT", "abc"));
  ASSERT_EQ(convert("CUT.OVX CUT.PRG").status, 0);
  EXPECT_EQ(get("CUT.PRG"), "\x00\x10"s + "abc" + std::string(597, '\0'));
}

// The built program: a stated length past the container's end still gives
// the 0x00 bytes, with one note naming both lengths on standard error.
struct LengthNoteCase {
  const char* name;
  // Held unsigned so that it can be printed in the note as it stands; 0xFFFFFFF0 is the bit
  // pattern of -16.
  std::uint32_t stated;
  std::size_t held;  // data bytes after the header
  bool note;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages
// instead of a dump of the struct's bytes.
void PrintTo(const LengthNoteCase& c, std::ostream* out) { *out << c.name; }

class ContainerLengthNote : public ScratchDrive, public ::testing::WithParamInterface<LengthNoteCase> {};

TEST_P(ContainerLengthNote, NamesBothLengthsWhenTheDataRunPastTheEnd) {
  const LengthNoteCase& c = GetParam();
  const std::string data = patternBytes(c.held);
  put("CUT.OVX", container(0x1000, c.stated, "CUT", data));
  // Run as the built program, because the note is expected on its standard error and the success
  // messages on standard output, with status 0 all the same.
  const Outcome o = runProgram({"cut.ovx", "cut.prg"});
  ASSERT_EQ(o.status, 0) << o.report;
  EXPECT_EQ(o.output, toRawMessages("CUT.OVX"));
  const std::string note = std::string(oxconv::text::kNotePrefix) + std::string(oxconv::text::kNoteLengthPrefix) +
                           std::to_string(c.stated) + std::string(oxconv::text::kNoteLengthMiddle) +
                           std::to_string(c.held) + std::string(oxconv::text::kNoteLengthSuffix) + "\n";
  EXPECT_EQ(o.report, c.note ? note : "");
  // For a negative length the size computed below would wrap around, so that row checks the
  // messages alone; the empty file it gives has a test of its own.
  if (static_cast<std::int32_t>(c.stated) >= 0) {
    std::string expected = "\x00\x10"s + data.substr(0, std::min<std::size_t>(c.stated, c.held));
    expected.resize(2 + c.stated, '\0');
    EXPECT_EQ(get("cut.prg"), expected);
  }
}

// The pairs 700/699 and 700/700 mark the edge: one missing byte brings the note, an exact fit does
// not. Surplus bytes and a negative length pass without one.
INSTANTIATE_TEST_SUITE_P(Lengths, ContainerLengthNote,
                         ::testing::Values(LengthNoteCase{"past_the_end", 600, 3, true},
                                           LengthNoteCase{"no_data_at_all", 40, 0, true},
                                           LengthNoteCase{"one_byte_short", 700, 699, true},
                                           LengthNoteCase{"exact", 700, 700, false},
                                           LengthNoteCase{"bytes_beyond_the_length", 700, 725, false},
                                           LengthNoteCase{"negative", 0xFFFFFFF0, 3, false}),
                         [](const ::testing::TestParamInfo<LengthNoteCase>& info) { return info.param.name; });

// -16 plus the two address bytes is still below zero, so nothing is copied, not even the address,
// but the destination is created and the run succeeds.
TEST_F(ScratchDrive, ContainerWithNegativeLengthGivesAnEmptyFile) {
  put("NEG.OVX", container(0x1000, 0xFFFFFFF0, "NEG", "abc"));
  const Outcome o = convert("NEG.OVX NEG.PRG");
  ASSERT_EQ(o.status, 0) << o.report;
  EXPECT_EQ(o.output, toRawMessages("NEG.OVX"));
  EXPECT_TRUE(fs::exists(file("NEG.PRG")));
  EXPECT_EQ(get("NEG.PRG"), "");
}

TEST_F(ScratchDrive, RoundTripKeepsLoadAddressLengthAndData) {
  // 70002 bytes, more than a 16-bit count can hold, so a length kept in too few bits would not
  // survive the round trip.
  const std::string program = "\x00\x20"s + patternBytes(70000, 11);
  put("BIG.PRG", program);
  ASSERT_EQ(convert("BIG.PRG BIG.OVX").status, 0);
  ASSERT_EQ(convert("BIG.OVX BACK.PRG").status, 0);
  EXPECT_EQ(get("BACK.PRG"), program);
  ASSERT_EQ(convert("BACK.PRG AGAIN.OVX").status, 0);
  // The headers differ in the stored name, BIG.PRG against BACK.PRG, so the comparison starts
  // behind them.
  EXPECT_EQ(get("AGAIN.OVX").substr(254), get("BIG.OVX").substr(254));
}

// The splitter hands over an empty word between the names here; it must be taken neither for the
// destination nor for a third name.
TEST_F(ScratchDrive, TwoSpacesStillSeparateTheNames) {
  put("A.PRG", "\x00\x10xyz"s);
  ASSERT_EQ(convert("A.PRG  B.OVX").status, 0);
  EXPECT_EQ(names(), (std::set<std::string>{"A.PRG", "B.OVX"}));
}

TEST_F(ScratchDrive, ThreeNamesAreRefusedBeforeAnyFileIsWritten) {
  // The literal is split because a hex escape takes in as many hex digits as follow: "\x10a" would
  // be one escape, not 0x10 and the letter a. The same holds for b and c below.
  put("A.PRG",
      "\x00\x10"
      "a"s);
  put("B.PRG",
      "\x00\x10"
      "b"s);
  put("C.PRG",
      "\x00\x10"
      "c"s);
  // Taken over the whole drive, since B.PRG stands in the destination's place and would be
  // overwritten if the count of names were checked too late.
  const auto before = orvex::test::treeSnapshot(drive);
  const Outcome o = convert("A.PRG  B.PRG C.PRG");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.report, oxconv::text::kTooManyNames);
  EXPECT_EQ(o.output, "");
  EXPECT_EQ(orvex::test::treeSnapshot(drive), before);
}

TEST_F(ScratchDrive, HelpScreenMatchesTheGoldenFileAndTouchesNoFile) {
  const std::string golden = readHostFile(fs::path(ORVEX_SOURCE_DIR) / "tests/golden/oxconv/help.txt");
  // An empty golden text would leave the comparisons below without meaning, so it stops the test.
  ASSERT_FALSE(golden.empty());
  put("A.PRG", "\x00\x10xyz"s);
  // Both reasons for the help screen are covered, too few names and /? at either end. A.PRG
  // exists, so a run that took it for a source would leave traces.
  for (const char* tail : {"", "A.PRG", "/N", "A.PRG B.OVX /?", "/? A.PRG B.OVX", "a.prg /n:x /?"}) {
    const Outcome o = convert(tail);
    EXPECT_EQ(o.status, 0) << tail;
    EXPECT_EQ(o.output, golden) << tail;
  }
  EXPECT_EQ(names(), std::set<std::string>{"A.PRG"});
}

// ------------------------------------------------ the extended name ---

struct NameCase {
  std::string tail;
  // Its presence also states that the prompt must appear, its absence that it must not; the test
  // compares the two as booleans.
  std::optional<std::string> typed;  // prompt input, when the prompt is expected
  std::string stored;                // the name in the header
};

class ExtendedName : public ScratchDrive, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ExtendedName, ComesFromSwitchPromptOrDefault) {
  const NameCase& c = GetParam();
  put("SRC.PRG", "\x00\x10xyz"s);
  const Outcome o = convert(c.tail, c.typed);
  ASSERT_EQ(o.status, 0) << o.report;
  // Searched for rather than compared in full, because the prompt follows this line in some of the
  // rows.
  EXPECT_NE(o.output.find("\nConverting PC-DOS file to OVX format.\n"), std::string::npos) << o.output;
  EXPECT_EQ(o.output.find(oxconv::text::kPrompt) != std::string::npos, c.typed.has_value()) << o.output;
  // The expected header is built just for its name field, which brings the cut at 16 bytes and the
  // 0x00 filling with it.
  EXPECT_EQ(get("DST.OVX").substr(31, 16), expectedHeader(0, 0, c.stored).substr(31, 16));
}

// Plain /N asks in either order with /N:X, and the answer replaces the switch's name. An empty
// answer or the end of input falls back to the source's name, not to X. Typed bytes are stored
// unchanged, control and high bytes included, whereas a name from the command line has been
// upper-cased.
INSTANTIATE_TEST_SUITE_P(Cases, ExtendedName,
                         ::testing::Values(NameCase{"SRC.PRG DST.OVX", std::nullopt, "SRC.PRG"},
                                           NameCase{"SRC.PRG DST.OVX /n:test", std::nullopt, "TEST"},
                                           NameCase{"/N SRC.PRG DST.OVX", "My Game\n", "My Game"},  // typed case kept
                                           NameCase{"SRC.PRG DST.OVX /N:X /N", "\n",
                                                    "SRC.PRG"},  // empty answer: the default
                                           NameCase{"SRC.PRG DST.OVX /N /N:X", "typed\n", "typed"},
                                           NameCase{"SRC.PRG DST.OVX /N", "", "SRC.PRG"},  // end of input
                                           NameCase{"SRC.PRG DST.OVX /N", "\x01\xFF\x84z\n", "\x01\xFF\x84z"}));

// ------------------------------------------------ mended faults ---

TEST_F(ScratchDrive, MissingSourceIsReportedAndNoFileIsCreated) {
  const Outcome o = convert("NOPE.PRG OUT.OVX");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.report.find("File not found"), std::string::npos) << o.report;
  EXPECT_NE(o.report.find("C:\\NOPE.PRG"), std::string::npos) << o.report;
  EXPECT_EQ(o.output.find(oxconv::text::kConverted), std::string::npos);
  // The destination must not be left behind either, not even as an empty file.
  EXPECT_TRUE(names().empty());
}

TEST_F(ScratchDrive, SourceOf2GiBOrMoreIsRefusedNotConvertedToAnEmptyContainer) {
  // Sparse, so the test costs no disk space.
  put("HUGE.PRG", "\x00\xC0"s);
  // 3 GiB is 3221225472 bytes, above the largest signed 32-bit value of 2147483647, so the size
  // cannot be carried as the converter's length.
  fs::resize_file(file("HUGE.PRG"), 3ull << 30);
  const Outcome o = convert("HUGE.PRG OUT.OVX");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.report, std::string(oxconv::text::kTooLarge) + ": C:\\HUGE.PRG");
  EXPECT_EQ(o.output.find(oxconv::text::kConverted), std::string::npos);
  EXPECT_EQ(names(), std::set<std::string>{"HUGE.PRG"});
}

// The new files take 259 and 5 bytes where 5000 stood before, so writing over the old contents
// without cutting them would leave an old tail. Both directions of conversion are covered.
TEST_F(ScratchDrive, LongerOldDestinationLosesItsTail) {
  put("SMALL.PRG", "\x00\x10xyz"s);
  put("OUT.OVX", std::string(5000, 'X'));
  ASSERT_EQ(convert("SMALL.PRG OUT.OVX").status, 0);
  EXPECT_EQ(get("OUT.OVX"), container(0x1000, 3, "SMALL.PRG", "xyz"));
  put("SMALL.OVX", container(0x1000, 3, "S", "abc"));
  put("OLD.PRG", std::string(5000, 'Y'));
  ASSERT_EQ(convert("SMALL.OVX OLD.PRG").status, 0);
  EXPECT_EQ(get("OLD.PRG"), "\x00\x10"s + "abc");
}

TEST_F(ScratchDrive, DestinationThatIsTheSourceIsRefusedUnderEverySpelling) {
  const std::string program = "\x00\x10"s + patternBytes(600);
  const std::string box = container(0x0801, 10, "BOX", patternBytes(10));
  put("GAME.PRG", program);
  put("BOX.OVX", box);
  put("Long Name.prg", program);
  // The link's target is relative and so resolves inside the drive. LINK.PRG and HARD.PRG reach
  // the same file under other names, which comparing path text cannot discover.
  fs::create_symlink("GAME.PRG", file("LINK.PRG"));
  fs::create_hard_link(file("GAME.PRG"), file("HARD.PRG"));
  std::string alias;
  // The long host name has no plain DOS spelling; the test uses the alias that the drive layer
  // assigns, for source and destination alike.
  ASSERT_TRUE(dos::hostToDosPath(file("Long Name.prg").string(), alias));
  const std::set<std::string> before = names();
  for (const std::string& tail :
       {"GAME.PRG GAME.PRG"s, "GAME.PRG c:\\game.prg"s, "GAME.PRG .\\GAME.PRG"s, "GAME.PRG LINK.PRG"s,
        "LINK.PRG GAME.PRG"s, "GAME.PRG HARD.PRG"s, "BOX.OVX C:/BOX.OVX"s, alias + " " + alias}) {
    const Outcome o = convert(tail);
    EXPECT_EQ(o.status, 1) << tail;
    EXPECT_FALSE(o.report.empty()) << tail;
    EXPECT_EQ(o.output.find(oxconv::text::kConverted), std::string::npos) << tail;
  }
  EXPECT_EQ(get("GAME.PRG"), program);
  EXPECT_EQ(get("BOX.OVX"), box);
  EXPECT_EQ(get("Long Name.prg"), program);
  // The refusal must also leave the link a link and not put a regular file in its place.
  EXPECT_TRUE(fs::is_symlink(file("LINK.PRG")));
  EXPECT_EQ(names(), before);
}

TEST_F(ScratchDrive, ExistingDestinationKeepsItsPermissionBits) {
  put("A.PRG", "\x00\x10xyz"s);
  put("OUT.OVX", "old");
  // Mode 0640, set exactly by the replace option and not added to whatever the file was created
  // with, so the comparison below has a known value.
  fs::permissions(file("OUT.OVX"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                  fs::perm_options::replace);
  ASSERT_EQ(convert("A.PRG OUT.OVX").status, 0);
  EXPECT_EQ(fs::status(file("OUT.OVX")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(get("OUT.OVX"), container(0x1000, 3, "A.PRG", "xyz"));
}

// A missing directory has its own message, apart from the "File not found" of a missing source,
// and no directory is created on the way.
TEST_F(ScratchDrive, DestinationInAMissingDirectoryIsReported) {
  put("A.PRG", "\x00\x10xyz"s);
  const Outcome o = convert("A.PRG NOWHERE\\B.OVX");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.report.find("Path not found"), std::string::npos) << o.report;
  EXPECT_EQ(names(), std::set<std::string>{"A.PRG"});
}

// A directory is refused in either place with the same message, and it must still be there and
// empty afterwards.
TEST_F(ScratchDrive, DirectoriesGivenAsFilesAreRefused) {
  fs::create_directories(file("SUB"));
  put("A.PRG", "\x00\x10xyz"s);
  const Outcome asSource = convert("SUB OUT.OVX");
  EXPECT_EQ(asSource.status, 1);
  EXPECT_NE(asSource.report.find("Access denied"), std::string::npos) << asSource.report;
  const Outcome asDestination = convert("A.PRG SUB");
  EXPECT_EQ(asDestination.status, 1);
  EXPECT_NE(asDestination.report.find("Access denied"), std::string::npos) << asDestination.report;
  EXPECT_EQ(asDestination.output.find(oxconv::text::kConverted), std::string::npos);
  EXPECT_EQ(names(), (std::set<std::string>{"A.PRG", "SUB"}));
  EXPECT_TRUE(fs::is_empty(file("SUB")));
}

TEST_F(ScratchDrive, FifosAndReadOnlyDestinationsAreRefusedWithoutHanging) {
  put("A.PRG", "\x00\x10xyz"s);
  put("KEEP.OVX", "read-only");
  fs::permissions(file("KEEP.OVX"), fs::perms::owner_read, fs::perm_options::replace);
  // A plain open of a pipe waits until the other end is opened too, which would never happen here;
  // the converter has to see what kind of file it is and refuse it.
  ASSERT_EQ(mkfifo(file("PIPE").c_str(), 0600), 0);
  for (const char* tail : {"PIPE OUT.OVX", "A.PRG PIPE", "A.PRG KEEP.OVX"}) {
    const Outcome o = convert(tail);
    EXPECT_EQ(o.status, 1) << tail;
    EXPECT_NE(o.report.find("Access denied"), std::string::npos) << tail << ": " << o.report;
  }
  EXPECT_EQ(get("KEEP.OVX"), "read-only");
  // The exact set of names shows that no OUT.OVX and no temporary file were left, and that the
  // pipe was not replaced.
  EXPECT_EQ(names(), (std::set<std::string>{"A.PRG", "KEEP.OVX", "PIPE"}));
}

TEST_F(ScratchDrive, UnreadableSourceIsReported) {
  put("SECRET.PRG", "\x00\x10xyz"s);
  // Mode 0200: the owner may write but not read, so the lookup finds the file while opening it
  // fails.
  fs::permissions(file("SECRET.PRG"), fs::perms::owner_write, fs::perm_options::replace);
  // Root reads every file: in-process only as another user.
  if (geteuid() != 0) {
    const Outcome o = convert("SECRET.PRG OUT.OVX");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.report, "Access denied: C:\\SECRET.PRG");
    EXPECT_EQ(names(), std::set<std::string>{"SECRET.PRG"});
  }
  // The built program, as nobody when the tests run as root (CI).
  const orvex::test::ProgramRun run = runBuiltProgramUnprivileged(fs::path(ORVEX_BINARY_DIR) / "oxconv" / "oxconv",
                                                                  {"SECRET.PRG", "OUT.OVX"}, drive, io);
  EXPECT_EQ(run.status, 1);
  // The program puts its own name before the report and a line end after it; in-process the report
  // is the bare text.
  EXPECT_EQ(run.report, "oxconv: Access denied: C:\\SECRET.PRG\n");
  EXPECT_EQ(run.output.find(oxconv::text::kConverted), std::string::npos) << run.output;
  EXPECT_EQ(names(), std::set<std::string>{"SECRET.PRG"});
}

TEST_F(ScratchDrive, TypedSpellingOfTheDestinationIsKept) {
  put("game.prg", "\x00\x10xyz"s);
  // argv needs writable characters, so the arguments live in strings whose buffers the pointers
  // refer to; the vector must not change after the pointers are taken.
  std::vector<std::string> arguments = {"oxconv", "game.prg", "game.ovx"};
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  // argv ends with a null pointer by convention; the count of 3 passed below leaves it out.
  argv.push_back(nullptr);
  // Building the tail from argv is what makes the difference here: the same lower-case names
  // passed to convert directly would create GAME.OVX, as other tests show.
  const std::string tail = dos::commandTail(3, argv.data(), oxconv::isSwitchWord);
  ASSERT_EQ(convert(tail).status, 0);
  EXPECT_EQ(names(), (std::set<std::string>{"game.prg", "game.ovx"}));
}

// ------------------------------------------------ the program itself ---

TEST_F(ScratchDrive, ProgramAnswersHelpAndVersion) {
  const std::string golden = readHostFile(fs::path(ORVEX_SOURCE_DIR) / "tests/golden/oxconv/help.txt");
  // The long spellings add the long options, what the shell changes and the
  // manual page; "/?" is the screen alone.
  std::string linux;
  for (const std::string_view line : oxconv::text::kLinuxHelpLines) linux += std::string(line) + "\n";
  std::string longHelp = golden;
  for (const std::string_view line : oxconv::text::kLongOptionLines) longHelp += std::string(line) + "\n";
  longHelp += std::string(oxconv::text::basic::kOptions);
  longHelp += linux + std::string(oxconv::text::kManualPage) + "\n";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"/?"}, {"--help"}, {"-h"}, {"a.prg", "-h"}, {"ONE.PRG"}, {"x", "y", "/?"}}) {
    const Outcome o = runProgram(arguments);
    EXPECT_EQ(o.status, 0);
    // In these rows a dash option, when present, is the last argument, so looking at that one
    // decides which text is expected. The slash form gives the short screen.
    const bool longForm = arguments.size() >= 1 && arguments.back().starts_with("-");
    EXPECT_EQ(o.output, longForm ? longHelp : golden);
    EXPECT_EQ(o.report, "");
  }
  EXPECT_NE(linux.find("'*.PRG'"), std::string::npos);
  const Outcome version = runProgram({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, std::string(oxconv::text::kVersionPrefix) + ORVEX_VERSION + "\n");
  // HOME is the drive too, so this also shows that asking for help or the version writes nothing
  // to the home directory.
  EXPECT_TRUE(names().empty());
}

TEST_F(ScratchDrive, ProgramConvertsUnderBothNamesAndReadsAPipedAnswer) {
  put("game.prg", "\x01\x08"s + patternBytes(400));
  const Outcome o = runProgram({"game.prg", "game.ovx", "/n"}, "Typed Name\n");
  ASSERT_EQ(o.status, 0) << o.report;
  // No terminal echoes a piped answer, so the program does: prompt, answer, line end.
  EXPECT_NE(o.output.find(std::string(oxconv::text::kPrompt) + "Typed Name\n" + std::string(oxconv::text::kConverted)),
            std::string::npos)
      << o.output;
  EXPECT_EQ(get("game.ovx"), container(0x0801, 400, "Typed Name", patternBytes(400)));
  // Started under its upper-case name, and with GAME.OVX for a file that is stored as game.ovx:
  // names are matched without regard to case.
  const Outcome back = runProgram({"GAME.OVX", "back.prg"}, "", std::nullopt, "OXCONV");
  ASSERT_EQ(back.status, 0) << back.report;
  EXPECT_EQ(back.output, toRawMessages("GAME.OVX"));
  EXPECT_EQ(get("back.prg"), get("game.prg"));
  // A host path becomes its DOS path; the default name is the file's own name.
  fs::create_directories(file("sub"));
  const Outcome hostPath = runProgram({(drive / "game.prg").string(), "sub/x.ovx"});
  ASSERT_EQ(hostPath.status, 0) << hostPath.report;
  // The default name is the upper-case DOS name without any of the host path, even though the file
  // is spelled game.prg.
  EXPECT_EQ(readHostFile(drive / "sub/x.ovx").substr(31, 16), expectedHeader(0, 0, "GAME.PRG").substr(31, 16));
}

// Standard error must carry the program's name, the message and the full DOS path, and the drive
// must stay empty.
TEST_F(ScratchDrive, ProgramReportsAMissingSourceWithStatusOne) {
  const Outcome o = runProgram({"nope.prg", "out.ovx"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.output.find(oxconv::text::kConverted), std::string::npos);
  EXPECT_NE(o.report.find("oxconv"), std::string::npos) << o.report;
  EXPECT_NE(o.report.find("File not found"), std::string::npos) << o.report;
  EXPECT_NE(o.report.find("C:\\NOPE.PRG"), std::string::npos) << o.report;
  EXPECT_TRUE(names().empty());
}

TEST_F(ScratchDrive, WriteRefusedForSizeLeavesTheOldDestination) {
  // 64 blocks of 512 bytes: 32 KiB may be written.
  put("BIG.PRG", "\x00\x10"s + patternBytes(200000));
  put("OUT.OVX", "the old destination");
  const Outcome o = runProgram({"BIG.PRG", "OUT.OVX"}, "", 64);
  // Going over the file size limit raises a signal that by default ends the process, which would
  // show as 128 plus its number. Status 1 proves that the program outlives it and reports the
  // failure itself.
  EXPECT_EQ(o.status, 1) << o.output << o.report;
  EXPECT_NE(o.report.find("Disk full"), std::string::npos) << o.report;
  EXPECT_EQ(o.output.find(oxconv::text::kConverted), std::string::npos);
  // The old contents survive complete, so the failed output must not have been written over them,
  // and the names below show that no partial file remains.
  EXPECT_EQ(get("OUT.OVX"), "the old destination");
  EXPECT_EQ(names(), (std::set<std::string>{"BIG.PRG", "OUT.OVX"}));
}

TEST_F(ScratchDrive, LengthNear2GiBIsCountedWideAndEndsInAReport) {
  // The stated length plus the two address bytes is 2147483649, one step past where a signed
  // 32-bit count turns negative; a wrapped count would copy nothing and claim success. The size
  // limit below ends the run long before 2 GiB are written.
  put("HUGE.OVX", container(0x0801, 0x7FFFFFFF, "HUGE", "abc"));
  const Outcome o = runProgram({"HUGE.OVX", "HUGE.PRG"}, "", 64);
  EXPECT_EQ(o.status, 1) << o.output << o.report;
  EXPECT_NE(o.report.find("Disk full"), std::string::npos) << o.report;
  // The opening message is printed before the copy begins, so it stands alone here without the
  // line that reports success.
  EXPECT_EQ(o.output, "\nConverting HUGE.OVX to raw binary file.\n");
  EXPECT_EQ(names(), std::set<std::string>{"HUGE.OVX"});
}

}  // namespace
