// The disk monitor driven headless: the scan, the list view, the main screen
// and the command loop, each on a scratch drive C:.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/container.h"
#include "diskmon/filetable.h"
#include "diskmon/listview.h"
#include "diskmon/monitor.h"
#include "diskmon/state.h"
#include "diskmon/texts.h"
#include "platform/dos/dos.h"
#include "platform/program/program.h"
#include "platform/screen/console.h"
#include "platform/screen/console_testing.h"
#include "tests/golden_screen.h"
#include "tests/recording_terminal.h"
#include "tests/scratch_drive.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// ------------------------------------------------------------ fixtures ---

// A container header with the given type byte, data length and 16 name bytes.
// Load address 0 and two zero data bytes, whatever the length claims.
Bytes containerBytes(unsigned char type, std::int32_t length, const std::string& name16 = "GAME",
                     unsigned char marker = container::kMarker) {
  // The length is written to the header as given and need not match the two data bytes. Tests can
  // thus claim 2 GB or a negative length without large files.
  const std::string bytes = orvex::test::containerBytes(name16, type, length, std::string(2, '\0'), 0);
  Bytes result(bytes.begin(), bytes.end());
  // Set after the header is built, so that a test can show that a different marker byte is
  // accepted.
  result[container::kMarkerOffset] = marker;
  return result;
}

Bytes textBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Takes a byte array of whatever size and keeps its padding and inner zeros, so comparisons cover
// the whole fixed-width field.
std::string field(const auto& bytes) { return std::string(bytes.begin(), bytes.end()); }

// resize also cuts text longer than the width, so the result always has exactly the width of the
// field.
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Key texts as the console hands them out: 0 and the PC scan code for an extended key.
std::string extendedKey(char scanCode) { return std::string(1, '\0') + scanCode; }
const std::string kUp = extendedKey('H');
const std::string kDown = extendedKey('P');
const std::string kPageUp = extendedKey('I');
const std::string kPageDown = extendedKey('Q');
const std::string kLeft = extendedKey('K');
const std::string kDelete = extendedKey('S');
const std::string kEscape = "\x1b";

// A temporary directory mounted as drive C: and made the working directory.
class ScratchDrive : public orvex::test::ScratchDrive {
 protected:
  // Unlike the image tests, this fixture asks for no directories: some tests need an empty root,
  // and the others make what they want.
  ScratchDrive() : orvex::test::ScratchDrive({.prefix = "diskmon"}) {}

  fs::path host(const std::string& relative) const { return root_ / relative; }
  void makeDirectory(const std::string& relative) { fs::create_directories(host(relative)); }
  // Creates missing parent directories as well, so tests can write C64/FILE.OVX straight away.
  void writeFile(const std::string& relative, const Bytes& bytes) {
    fs::create_directories(host(relative).parent_path());
    orvex::test::writeHostFile(host(relative), bytes);
  }

  // A fresh program state with a headless terminal.
  std::unique_ptr<diskmon::Monitor> newMonitor() {
    // The listing tables are not loaded here. scan() loads them itself because it calls
    // scanDirectory directly; the tests of the whole program hand the monitor to runMonitor as it
    // is.
    auto monitor = std::make_unique<diskmon::Monitor>();
    monitor->console.terminal = &terminal_;
    return monitor;
  }

  // The scan of one directory with the start state's shown types.
  std::unique_ptr<diskmon::Monitor> scan(const std::string& directory) {
    // The tables come first, then the directory, then the scan, which works on currentDirectory. A
    // scan that fails leaves this function as a ProgramExit, which the failure tests catch.
    auto monitor = newMonitor();
    diskmon::loadListingTables(*monitor);
    monitor->currentDirectory = directory;
    diskmon::scanDirectory(*monitor);
    return monitor;
  }

  // The whole program on the scripted keys, until it ends or asks for one key too many.
  struct Ending {
    // The defaults describe a run that used up its keys: not ended, and a status of -1 that
    // differs from the 0 and 1 the tests expect of real endings.
    bool ended = false;  // through ProgramExit, rather than out of keys
    int status = -1;
    std::string report;
  };
  Ending runProgram(diskmon::Monitor& monitor, std::vector<std::string> keys) { return run(monitor, terminal_, keys); }
  // Takes the terminal as a parameter so that tests can pass one that marks or records the screen.
  // The two exceptions tell the endings apart: ProgramExit fills in the result, while
  // KeysExhausted leaves the defaults and the monitor as they were after the last key.
  Ending run(diskmon::Monitor& monitor, console::HeadlessTerminal& terminal, std::vector<std::string> keys) {
    monitor.console.terminal = &terminal;
    terminal.keys.assign(keys.begin(), keys.end());
    Ending ending;
    try {
      diskmon::runMonitor(monitor);
    } catch (const dos::ProgramExit& exit) {
      ending = {true, exit.status, exit.report};
    } catch (const console::KeysExhausted&) {
    }
    return ending;
  }

  // Declared in the fixture so that it outlives the monitors which the tests keep in local
  // variables and which point to it.
  console::HeadlessTerminal terminal_;
};

// ============================================================== the scan ===

struct ScanCase {
  // Used as the name of the parameterized test, so it may hold only letters, digits and
  // underscores and must differ from case to case.
  const char* label;
  Bytes bytes;          // the file's contents
  bool readOnly;        // owner write bit removed (DOS read-only)
  bool shown;           // listed at all
  std::string name;     // expected 16-byte name field
  // Blocks hold 254 data bytes and a part counts as a whole: 254 gives 1, 255 gives 2, 508 gives
  // 2, 509 gives 3. The number comes from the length in the header, not from the size of the file.
  std::int32_t blocks;  // expected block count
  // The low four bits are the type, 0x80 means closed and 0x40 locked. A read-only file gets 0x40
  // added to its header's type: 0x82 becomes 0xC2 and 0x01 becomes 0x41.
  std::int16_t flags;   // expected flags
};

class ScanOneFile : public ScratchDrive, public ::testing::WithParamInterface<ScanCase> {};

// Writes one file and scans its directory, so the table holds ".." and at most that file. Files
// that must not be listed are checked by the count alone.
TEST_P(ScanOneFile, ListsItAsItsHeaderSays) {
  const ScanCase& c = GetParam();
  writeFile("C64/FILE.OVX", c.bytes);
  // The DOS layer takes a missing owner write bit as the read-only attribute.
  if (c.readOnly) fs::permissions(host("C64/FILE.OVX"), fs::perms::owner_write, fs::perm_options::remove);

  auto monitor = scan("\\C64");

  // ".." of the subdirectory comes first and always.
  ASSERT_GE(diskmon::entryCount(monitor->table), 1);
  EXPECT_EQ(field(monitor->table.entries[0].name), padded("..", 16));
  ASSERT_EQ(diskmon::entryCount(monitor->table), c.shown ? 2 : 1);
  // A file left out has no entry 1 to look at.
  if (!c.shown) return;
  const diskmon::FileEntry& entry = monitor->table.entries[1];
  EXPECT_EQ(field(entry.name), c.name);
  EXPECT_EQ(entry.blocks, c.blocks);
  EXPECT_EQ(entry.flags, c.flags);
  // The DOS name comes from the directory and not from the header, so it is the same for all the
  // listed cases.
  EXPECT_EQ(field(entry.dosName), padded("FILE.OVX", 12));
  EXPECT_EQ(entry.tag, ' ');
}

// Puts raw name bytes over the header's name field, zeros and graphics codes included. The bytes
// must already reach past kNameOffset + 16; the parameter is a copy, so the caller's bytes stay as
// they are.
Bytes withName(Bytes bytes, const Bytes& name16) {
  std::copy(name16.begin(), name16.end(), bytes.begin() + container::kNameOffset);
  return bytes;
}

// Cuts a container inside its header, to show what the scan makes of fields that are missing in
// whole or in part.
Bytes truncated(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// Types 1 to 4 and 6 are listed; 0, 5, 7 and 15 are left out even if closed. Three bytes "C64"
// count as a container whose type reads as zero, hence DEL. Cut to 9 bytes, the length 0x12C still
// has its low two bytes and gives 300, so 2 blocks. Cut to 40 bytes, the name keeps its nine
// letters A to I. Zeros at the end of a name turn into blanks, but a zero between letters stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanOneFile,
    ::testing::Values(
        ScanCase{"closedPrg", containerBytes(0x82, 300), false, true, padded("GAME", 16), 2, 0x82},
        ScanCase{"unclosedPrg", containerBytes(0x02, 254), false, true, padded("GAME", 16), 1, 0x02},
        ScanCase{"lockedPrg", containerBytes(0xC2, 255), false, true, padded("GAME", 16), 2, 0xC2},
        ScanCase{"seq", containerBytes(0x81, 1), false, true, padded("GAME", 16), 1, 0x81},
        ScanCase{"usr", containerBytes(0x83, 508), false, true, padded("GAME", 16), 2, 0x83},
        ScanCase{"rel", containerBytes(0x84, 509), false, true, padded("GAME", 16), 3, 0x84},
        ScanCase{"dirTypeInAFile", containerBytes(0x86, 0), false, true, padded("GAME", 16), 0, 0x86},
        ScanCase{"readOnlyGetsLockBit", containerBytes(0x82, 0), true, true, padded("GAME", 16), 0, 0xC2},
        ScanCase{"readOnlyUnclosedSeq", containerBytes(0x01, 0), true, true, padded("GAME", 16), 0, 0x41},
        ScanCase{"delLeftOut", containerBytes(0x80, 10), false, false, "", 0, 0},
        ScanCase{"ibmLeftOut", containerBytes(0x85, 10), false, false, "", 0, 0},
        ScanCase{"type7LeftOut", containerBytes(0x87, 10), false, false, "", 0, 0},
        ScanCase{"type15LeftOut", containerBytes(0xCF, 10), false, false, "", 0, 0},
        ScanCase{"pcFileLeftOut", textBytes("10 PRINT \"HELLO\"\r\n"), false, false, "", 0, 0},
        ScanCase{"readOnlyPcFileLeftOut", textBytes("HELLO"), true, false, "", 0, 0},
        ScanCase{"emptyFileLeftOut", Bytes{}, false, false, "", 0, 0},
        ScanCase{"twoBytesAreNoContainer", textBytes("C6"), false, false, "", 0, 0},
        ScanCase{"bareMagicIsTypeDel", textBytes("C64"), false, false, "", 0, 0},
        ScanCase{"anyMarkerCounts", containerBytes(0x82, 300, "GAME", 0x00), false, true, padded("GAME", 16), 2, 0x82},
        // Header cut inside the length: its missing high bytes read as zeros, as do the name's.
        ScanCase{"shortFileReadsZeros", truncated(containerBytes(0x82, 0x12C), 9), false, true, padded("", 16), 2,
                 0x82},
        ScanCase{"cutInsideName", truncated(containerBytes(0x82, 0, "ABCDEFGHIJKLMNOP"), 40), false, true,
                 padded("ABCDEFGHI", 16), 0, 0x82},
        ScanCase{"fullSixteenBytes", containerBytes(0x82, 0, "ABCDEFGHIJKLMNOP"), false, true, "ABCDEFGHIJKLMNOP", 0,
                 0x82},
        ScanCase{"twoLettersThenZeros", containerBytes(0x82, 0, "AB"), false, true, padded("AB", 16), 0, 0x82},
        ScanCase{"allZeroNameStillListed", containerBytes(0x82, 0, ""), false, true, padded("", 16), 0, 0x82},
        ScanCase{"innerZeroAndSpacesStay",
                 withName(containerBytes(0x82, 0, ""), Bytes{'A', 0, 'B', ' ', ' ', 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                 false, true, std::string("A\0B  C", 6) + std::string(10, ' '), 0, 0x82},
        ScanCase{"trailingSpacesKept", containerBytes(0x82, 0, "AB  "), false, true, padded("AB", 16), 0, 0x82},
        ScanCase{"negativeLengthMinusOne", containerBytes(0x82, -1), false, true, padded("GAME", 16), -2, 0x82},
        ScanCase{"negativeLengthWholeBlock", containerBytes(0x82, -254), false, true, padded("GAME", 16), -1, 0x82},
        ScanCase{"largestLength", containerBytes(0x82, 0x7FFFFFFF), false, true, padded("GAME", 16), 8454661, 0x82}),
    [](const auto& info) { return std::string(info.param.label); });

// Files and directories are mixed on purpose: the scan keeps their order and only drops B.TXT,
// which is no container, and D.OVX, which is of type DEL.
TEST_F(ScratchDrive, ScanKeepsDirectoryOrderAndFlagsDirectories) {
  writeFile("C64/A.OVX", containerBytes(0x82, 10, "FIRST"));
  writeFile("C64/B.TXT", textBytes("plain text"));
  makeDirectory("C64/C");
  writeFile("C64/D.OVX", containerBytes(0x80, 10, "DELETED"));
  makeDirectory("C64/E");
  // A read-only directory shows the lock bit just as a file does: 0x86 becomes 0xC6.
  fs::permissions(host("C64/E"), fs::perms::owner_write, fs::perm_options::remove);
  writeFile("C64/F.OVX", containerBytes(0x81, 10, "LAST"));

  auto monitor = scan("\\C64");

  std::vector<std::string> names;
  std::vector<std::int16_t> flags;
  for (const auto& entry : monitor->table.entries) {
    names.push_back(field(entry.name));
    flags.push_back(entry.flags);
    // Masking with 15 drops the closed and locked bits, so both 0x86 and 0xC6 count as
    // directories. Having no header, they show their DOS name in the name field, and 0 blocks.
    if ((entry.flags & 15) == container::typeDir) {
      EXPECT_EQ(entry.blocks, 0);
      std::string dosName = field(entry.dosName);
      dosName.erase(dosName.find_last_not_of(' ') + 1);
      EXPECT_EQ(field(entry.name), padded(dosName, 16));
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{padded("..", 16), padded("FIRST", 16), padded("C", 16), padded("E", 16),
                                             padded("LAST", 16)}));
  EXPECT_EQ(flags, (std::vector<std::int16_t>{0x86, 0x82, 0x86, 0xC6, 0x81}));
  EXPECT_EQ(field(monitor->table.entries[2].dosName), padded("C", 12));
}

// The empty root gives a table without a single entry, a state the list view has to cope with.
// Filled, its first entry is a real one, with no ".." before it.
TEST_F(ScratchDrive, ScanOfRootHasNoDotEntries) {
  auto empty = scan("\\");
  EXPECT_EQ(diskmon::entryCount(empty->table), 0);

  writeFile("X.OVX", containerBytes(0x82, 1, "ONLY"));
  makeDirectory("SUB");
  auto root = scan("\\");
  ASSERT_EQ(diskmon::entryCount(root->table), 2);
  EXPECT_EQ(field(root->table.entries[0].dosName), padded("SUB", 12));
  EXPECT_EQ(field(root->table.entries[1].name), padded("ONLY", 16));
}

// Scanning makes the listed directory the current one, in DOS terms and for the host process.
// Other tests have to allow for this when they remove directories between runs.
TEST_F(ScratchDrive, ScanLeavesTheListedDirectoryCurrent) {
  makeDirectory("C64/GAMES");
  writeFile("C64/GAMES/G.OVX", containerBytes(0x82, 1));
  auto monitor = scan("\\C64\\GAMES");
  std::string current;
  // DOS reports the current directory without its leading backslash, hence C64\\GAMES here and
  // \\C64\\GAMES in the monitor.
  ASSERT_EQ(dos::currentDirectory(0, current), dos::ok);
  EXPECT_EQ(current, "C64\\GAMES");
  // The working directory is reported with symbolic links resolved, so the expected path is
  // resolved too, in case the temporary directory lies behind a link.
  EXPECT_EQ(fs::current_path(), fs::canonical(host("C64/GAMES")));
  EXPECT_EQ(diskmon::entryPath(*monitor, monitor->table.entries[1]), "\\C64\\GAMES\\G.OVX");
}

TEST_F(ScratchDrive, ScanOfAMissingDirectoryEndsWithTheFailureReport) {
  auto monitor = newMonitor();
  diskmon::loadListingTables(*monitor);
  monitor->currentDirectory = "\\NOWHERE";
  try {
    diskmon::scanDirectory(*monitor);
    // Reached only if scanDirectory returns normally, so a scan that quietly lists nothing fails
    // the test.
    FAIL() << "the scan went on";
  } catch (const dos::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 1);
    // Only the system's error text is looked for; the words around it in the report are left open.
    EXPECT_NE(exit.report.find(dos::errorText(dos::pathNotFound)), std::string::npos) << exit.report;
  }
}

// A name whose file is gone is passed over, and the scan never creates what
// it reads: a link to a missing file must not bring that file into being.
TEST_F(ScratchDrive, ScanPassesOverAMissingFileAndCreatesNothing) {
  writeFile("C64/A.OVX", containerBytes(0x82, 1, "BEFORE"));
  // The link's own name is found in the directory, but opening it fails because the target does
  // not exist. Opening with permission to create would make TARGET.OVX, which the last check would
  // see.
  fs::create_symlink(host("C64/TARGET.OVX"), host("C64/GONE.OVX"));
  writeFile("C64/Z.OVX", containerBytes(0x82, 1, "AFTER"));

  auto monitor = scan("\\C64");

  // "..", BEFORE and AFTER: the scan went on behind the file it could not open.
  ASSERT_EQ(diskmon::entryCount(monitor->table), 3);
  EXPECT_EQ(field(monitor->table.entries[1].name), padded("BEFORE", 16));
  EXPECT_EQ(field(monitor->table.entries[2].name), padded("AFTER", 16));
  EXPECT_FALSE(fs::exists(host("C64/TARGET.OVX")));
}

// One file nobody may read must not make the directory unusable: it counts as
// an ordinary PC file. As root the scan runs in a child that has given up root.
TEST_F(ScratchDrive, ScanTakesAnUnreadableFileForAPcFile) {
  writeFile("C64/A.OVX", containerBytes(0x82, 1, "READABLE"));
  writeFile("C64/B.OVX", containerBytes(0x82, 1, "SECRET"));
  writeFile("C64/C.OVX", containerBytes(0x82, 1, "ALSO"));
  fs::permissions(host("C64/B.OVX"), fs::perms::none);

  // The result doubles as the exit status of the child below, which holds only 0 to 255. The codes
  // from 100 up cannot be mistaken for the expected count of 3.
  auto countListed = [this]() -> int {
    try {
      auto monitor = scan("\\C64");
      for (const auto& entry : monitor->table.entries)
        if (field(entry.name) == padded("SECRET", 16)) return 100;
      return diskmon::entryCount(monitor->table);
    } catch (const dos::ProgramExit&) {
      return 101;
    }
  };

  // Root may read a file whatever its permission bits say, so the direct check works only for an
  // ordinary user.
  if (::geteuid() != 0) {
    EXPECT_EQ(countListed(), 3);
    return;
  }
  // The child runs under another user ID and must still be able to enter the scratch directory and
  // list C64.
  fs::permissions(root_, fs::perms::all, fs::perm_options::add);
  fs::permissions(host("C64"), fs::perms::all, fs::perm_options::add);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit. A normal return would run the rest of the test program and the
  // fixture's clean-up a second time, and the parent still needs the directory.
  if (child == 0) {
    // The group goes first: once the user ID is given up, the process may no longer change its
    // group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(102);
    ::_exit(countListed());
  }
  int status = 0;
  // The child is always collected before its status is read; WEXITSTATUS means something only
  // after WIFEXITED has confirmed a normal exit.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // The three entries are "..", READABLE and ALSO.
  EXPECT_EQ(WEXITSTATUS(status), 3) << "100: listed, 101: program ended, 102: could not drop root";
}

// A file that opens but cannot be read is not passed off as a PC file: the
// scan ends with the report naming it. Reading the test's own memory at
// offset 0 fails with an I/O error.
TEST_F(ScratchDrive, ScanOfAFileWhoseReadFailsEndsWithTheFailureReport) {
  // Tries out first whether the trick works on this kernel. The test is skipped if the read does
  // not fail with EIO, since the scan would then meet a different case.
  const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  unsigned char byte = 0;
  // The tests run left to right: pread is not tried on a failed open, and errno is read right
  // after pread, before close could change it.
  const bool failsAsExpected = memory >= 0 && ::pread(memory, &byte, 1, 0) < 0 && errno == EIO;
  if (memory >= 0) ::close(memory);
  if (!failsAsExpected) GTEST_SKIP() << "this kernel reads /proc/self/mem differently";
  writeFile("C64/A.OVX", containerBytes(0x82, 1, "READABLE"));
  // The link gives the unreadable memory a name in the listed directory, so that the scan opens it
  // like one more file.
  fs::create_symlink("/proc/self/mem", host("C64/MEM.OVX"));
  try {
    scan("\\C64");
    FAIL() << "the scan went on";
  } catch (const dos::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 1);
    // The whole report is compared: the read error's text, a colon and the full DOS path of the
    // file.
    EXPECT_EQ(exit.report, std::string(dos::errorText(dos::readFault)) + ": \\C64\\MEM.OVX");
  }
}

TEST_F(ScratchDrive, ScanGrowsPastTheStartCapacity) {
  constexpr int kFiles = 1500;
  makeDirectory("BIG");
  for (int i = 0; i < kFiles; ++i) {
    char dosName[16];
    // Zero-padded numbers make the order by name equal the order by number, so entry i + 1 is file
    // i. The text has 10 characters and fits the buffer.
    std::snprintf(dosName, sizeof dosName, "F%05d.OVX", i);
    writeFile(std::string("BIG/") + dosName, containerBytes(0x82, i, std::to_string(i)));
  }
  auto monitor = scan("\\BIG");
  // One more than the files, for "..".
  ASSERT_EQ(diskmon::entryCount(monitor->table), kFiles + 1);
  for (int i = 0; i < kFiles; ++i) {
    const auto& entry = monitor->table.entries[i + 1];
    ASSERT_EQ(field(entry.name), padded(std::to_string(i), 16));
    // The lengths run from 0 to 1499, so entries mixed up while the table grows would show wrong
    // blocks as well as wrong names.
    ASSERT_EQ(entry.blocks, container::blockCount(i));
  }

  // Paging stops with the last entry on the last line; the cursor walks on to it.
  for (int i = 0; i < 200; ++i) {
    diskmon::pageDown(*monitor);
    diskmon::paintFileList(*monitor);
  }
  // The last page holds entries 1482 to 1501. Paging leaves the cursor on its line, the first,
  // hence 1501 - 19.
  EXPECT_EQ(monitor->view.currentIndex, kFiles + 1 - 19);
  EXPECT_EQ(console::rowText(monitor->console.screen, 21, 12, 27), padded(std::to_string(kFiles - 1), 16));
  for (int i = 0; i < 25; ++i) {
    diskmon::cursorDown(*monitor);
    diskmon::paintFileList(*monitor);
  }
  EXPECT_EQ(monitor->view.currentIndex, kFiles + 1);
  EXPECT_EQ(monitor->view.cursorLine, 20);
}

struct PatternCase {
  const char* pattern;
  const char* name;
  bool matches;
};

class NamePattern : public ::testing::TestWithParam<PatternCase> {};

// An empty pattern matches any of the names tried, whereas "*" does not match an empty name.
// Letters must agree in case, "?" stands for one character, and a pattern without "*" must cover
// the whole name.
TEST_P(NamePattern, MatchesAsTheWildcardRuleSays) {
  EXPECT_EQ(diskmon::matchNamePattern(GetParam().pattern, GetParam().name), GetParam().matches)
      << GetParam().pattern << " / " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Cases, NamePattern,
                         ::testing::Values(PatternCase{"", "ANYTHING", true}, PatternCase{"", " ", true},
                                           PatternCase{"*", "", false}, PatternCase{"A*", "ABC", true},
                                           PatternCase{"A*", "BAC", false}, PatternCase{"A?C", "ABC", true},
                                           PatternCase{"A?C", "ABD", false}, PatternCase{"ABC", "ABC", true},
                                           PatternCase{"ABC", "AB", false}, PatternCase{"AB", "ABC", false},
                                           PatternCase{"abc", "ABC", false}, PatternCase{"??", "XY", true},
                                           PatternCase{"ABCD*", "ABC", false}));

// The root already ends in a backslash, so joining must not add a second one; below the root one
// is added. The blanks that fill the DOS name to 12 characters must not get into the path.
TEST(EntryPath, JoinsDirectoryAndTrimmedDosName) {
  diskmon::Monitor monitor;
  diskmon::FileEntry entry;
  entry.dosName = {'G', 'A', 'M', 'E', '.', 'O', 'V', 'X', ' ', ' ', ' ', ' '};
  monitor.currentDirectory = "\\";
  EXPECT_EQ(diskmon::entryPath(monitor, entry), "\\GAME.OVX");
  monitor.currentDirectory = "\\C64\\GAMES";
  EXPECT_EQ(diskmon::entryPath(monitor, entry), "\\C64\\GAMES\\GAME.OVX");
}

// ========================================================= the list view ===

// A table of n entries named "ENTRY <k>", painted as the command loop paints it.
std::unique_ptr<diskmon::Monitor> listOf(int n) {
  // Fills the table directly, without a drive or a scan. Entry k is named after its own number,
  // and since currentIndex also counts from 1, a name read off the screen tells which entry is
  // shown there.
  auto monitor = std::make_unique<diskmon::Monitor>();
  for (int k = 1; k <= n; ++k) {
    diskmon::FileEntry entry;
    const std::string name = padded("ENTRY " + std::to_string(k), 16);
    // The copy relies on padded() having made the name exactly 16 long, the size of the field.
    std::copy(name.begin(), name.end(), entry.name.begin());
    entry.flags = 0x82;
    monitor->table.entries.push_back(entry);
  }
  diskmon::drawMainScreen(*monitor);
  return monitor;
}

std::string nameOnRow(const diskmon::Monitor& monitor, int row) {
  return console::rowText(monitor.console.screen, row, 12, 27);
}

using Move = void (*)(diskmon::Monitor&);

struct ViewCase {
  const char* label;
  int entries;
  std::int32_t startIndex;
  std::int16_t startLine;
  std::vector<Move> moves;  // each followed by a paint
  std::int32_t index;       // expected currentIndex
  std::int16_t line;        // expected cursorLine
  int firstShown;           // entry on list row 2, 0 for an empty list
};

class ListView : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ListView, ClampsAndMovesKeepThePageInTheTable) {
  const ViewCase& c = GetParam();
  auto monitor = listOf(c.entries);
  // The start position may lie outside the table. The paint that follows has to correct it, even
  // in the cases without moves.
  monitor->view.currentIndex = c.startIndex;
  monitor->view.cursorLine = c.startLine;
  diskmon::paintFileList(*monitor);
  // A paint follows each move as in the command loop, because the moves may overshoot and the
  // paint does the clamping.
  for (Move move : c.moves) {
    move(*monitor);
    diskmon::paintFileList(*monitor);
  }
  const diskmon::ViewState& view = monitor->view;
  EXPECT_EQ(view.currentIndex, c.index);
  EXPECT_EQ(view.cursorLine, c.line);
  // A short table has a page of its own size, and an empty one has a page of 0.
  EXPECT_EQ(view.pageSize, std::min(c.entries, 20));

  const console::Screen& screen = monitor->console.screen;
  // For an empty table all twenty rows must be blank inside the frame, and there is no current
  // entry to look up.
  if (c.firstShown == 0) {
    for (int row = 2; row <= 21; ++row) EXPECT_EQ(console::rowText(screen, row, 2, 35), std::string(34, ' '));
    return;
  }
  EXPECT_EQ(nameOnRow(*monitor, 2), padded("ENTRY " + std::to_string(c.firstShown), 16));
  // The shown entries run on from the first, the highlight sits on the current one.
  for (int line = 1; line <= view.pageSize; ++line) {
    // Line n of the list is on screen row n + 1, below the top of the frame.
    EXPECT_EQ(nameOnRow(*monitor, line + 1), padded("ENTRY " + std::to_string(c.firstShown + line - 1), 16));
    const console::Cell cell = console::cellAt(screen, line + 1, 12);
    // Background 3 marks the highlight and 1 the ordinary list. Checking every line also proves
    // that there is no second highlight left over.
    EXPECT_EQ(cell.background, line == view.cursorLine ? 3 : 1) << "line " << line;
  }
  for (int row = view.pageSize + 2; row <= 21; ++row)
    EXPECT_EQ(console::rowText(screen, row, 2, 35), std::string(34, ' ')) << "row " << row;
  // Ties cursor and table together: the highlighted row must show the entry that currentIndex
  // names, since the commands act on that entry.
  EXPECT_EQ(nameOnRow(*monitor, view.cursorLine + 1), padded("ENTRY " + std::to_string(view.currentIndex), 16));
}

// Short names that keep the move lists in the table below readable.
const Move up = diskmon::cursorUp;
const Move down = diskmon::cursorDown;
const Move pgUp = diskmon::pageUp;
const Move pgDn = diskmon::pageDown;

INSTANTIATE_TEST_SUITE_P(
    Cases, ListView,
    ::testing::Values(ViewCase{"five", 5, 1, 1, {}, 1, 1, 1},
                      ViewCase{"fiveDownPastTheEnd", 5, 1, 1, {down, down, down, down, down, down}, 5, 5, 1},
                      // The page already ends at the last entry: the paint keeps the cursor on its line.
                      ViewCase{"fivePageDownOnLineOne", 5, 1, 1, {pgDn}, 1, 1, 1},
                      ViewCase{"fivePageDownOnLineThree", 5, 3, 3, {pgDn}, 3, 3, 1},
                      ViewCase{"fivePageUpFromTheEnd", 5, 5, 5, {pgUp}, 1, 1, 1},
                      ViewCase{"oneStaysOnItsEntry", 1, 1, 1, {down, pgDn, up, pgUp, down}, 1, 1, 1},
                      ViewCase{"oneFromAFarCursor", 1, 15, 9, {}, 1, 1, 1},
                      ViewCase{"emptyTable", 0, 1, 1, {}, 0, 0, 0},
                      ViewCase{"emptyTableMoves", 0, 1, 1, {down, pgDn, up, pgUp}, 0, 0, 0},
                      ViewCase{"fiftyPageDownOnce", 50, 1, 1, {pgDn}, 11, 1, 11},
                      ViewCase{"fiftyPageDownThrice", 50, 1, 1, {pgDn, pgDn, pgDn}, 31, 1, 31},
                      ViewCase{"fiftyPageDownFourTimes", 50, 1, 1, {pgDn, pgDn, pgDn, pgDn}, 31, 1, 31},
                      ViewCase{"fiftyPageDownOnTheLastPage", 50, 45, 15, {pgDn}, 45, 15, 31},
                      ViewCase{"fiftyDownToTheEnd", 50, 45, 15, {pgDn, down, down, down, down, down}, 50, 20, 31},
                      ViewCase{"fiftyDownAtTheEndStays", 50, 50, 20, {down}, 50, 20, 31},
                      ViewCase{"fiftyPageUp", 50, 25, 20, {pgUp}, 15, 15, 1},
                      ViewCase{"fiftyUpScrollsOnLineOne", 50, 11, 1, {up}, 10, 1, 10},
                      ViewCase{"fiftyDownScrollsOnLineTwenty", 50, 20, 20, {down}, 21, 20, 2},
                      ViewCase{"twentyFivePageDown", 25, 1, 1, {pgDn}, 6, 1, 6},
                      ViewCase{"twentyFiveFromBeyondTheTable", 25, 40, 12, {}, 17, 12, 6}),
    [](const auto& info) { return std::string(info.param.label); });

// The fields of one list line and the colours of the highlight.
TEST(ListLine, ShowsTheFieldsInTheirColumns) {
  // An absent mark is a zero byte in its cell and not a blank, so the expected text needs a real
  // zero character.
  const std::string nothing(1, '\0');
  struct LineCase {
    std::int32_t blocks;
    std::int16_t flags;
    char tag;
    std::string blocksText, closedMark, typeName, lockMark;  // columns 5-9, 29, 30-32, 33
  };
  // The block field keeps the last five characters of the number: 123456 shows as 23456 and
  // -100000 as 00000, without its sign. A "*" stands for a file not closed, and "<" for a locked
  // one; 0x44 is both.
  const LineCase cases[] = {
      {0, 0x82, ' ', "    0", nothing, "PRG", nothing},  {12345, 0x02, 'X', "12345", "*", "PRG", nothing},
      {123456, 0xC1, ' ', "23456", nothing, "SEQ", "<"}, {-2, 0x86, ' ', "   -2", nothing, "DIR", nothing},
      {-100000, 0x44, 'X', "00000", "*", "REL", "<"},
  };
  for (const LineCase& c : cases) {
    for (bool highlighted : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.blocks << " flags " << c.flags << (highlighted ? " highlighted" : ""));
      auto monitor = listOf(2);
      monitor->table.entries[0].blocks = c.blocks;
      monitor->table.entries[0].flags = c.flags;
      monitor->table.entries[0].tag = static_cast<unsigned char>(c.tag);
      // The entry under test is always the first. For the plain colours the cursor is put on the
      // second entry instead.
      monitor->view.currentIndex = highlighted ? 1 : 2;
      monitor->view.cursorLine = highlighted ? 1 : 2;
      diskmon::paintFileList(*monitor);
      // This covers columns 2 to 34, 33 characters: blank, tag, blank, 5 digits, 2 blanks, 16 of
      // name, blank, closed mark, 3 of type, lock mark, blank.
      const std::string expected = std::string(" ") + c.tag + " " + c.blocksText + "  " + padded("ENTRY 1", 16) + " " +
                                   c.closedMark + c.typeName + c.lockMark + " ";
      EXPECT_EQ(console::rowText(monitor->console.screen, 2, 2, 34), expected);
      const int fg = highlighted ? 14 : 3, bg = highlighted ? 3 : 1;
      for (int column = 3; column <= 33; ++column) {
        const console::Cell cell = console::cellAt(monitor->console.screen, 2, column);
        EXPECT_EQ(cell.foreground, fg) << "column " << column;
        EXPECT_EQ(cell.background, bg) << "column " << column;
      }
      // The highlight ends with column 33; the blank before the frame keeps the list's colour.
      EXPECT_EQ(console::cellAt(monitor->console.screen, 2, 34).background, 1);
    }
  }
}

TEST(ListLine, ShowsTheLastFortyCharactersOfTheDirectory) {
  auto monitor = listOf(1);
  // Fifty characters, ten more than the field holds, so the beginning has to go. The ASSERT guards
  // the count, on which substr(10) depends.
  monitor->currentDirectory = "\\C64\\GAMES\\012345678901234567890123456789\\ABCDEFGH";
  ASSERT_EQ(monitor->currentDirectory.size(), 50u);
  diskmon::paintFileList(*monitor);
  EXPECT_EQ(console::rowText(monitor->console.screen, 7, 40, 79), monitor->currentDirectory.substr(10));
  // The field ends at column 79, so column 80 must still be blank.
  EXPECT_EQ(console::rowText(monitor->console.screen, 7, 40, 80), "\\012345678901234567890123456789\\ABCDEFGH ");
  EXPECT_EQ(console::cellAt(monitor->console.screen, 7, 40).foreground, 15);
  EXPECT_EQ(console::cellAt(monitor->console.screen, 7, 40).background, 1);
}

// ====================================================== the whole program ===

// A terminal that, as it hands out a key, marks a cell of the program's own
// grid inside the list: the mark survives only if nothing repaints the list.
class MarkingTerminal : public console::HeadlessTerminal {
 public:
  // The real key is fetched first and the mark is set afterwards. Everything painted up to then is
  // finished, so a mark that is gone later was overwritten because of this key.
  std::string waitKey() override { return mark(HeadlessTerminal::waitKey()); }
  std::string keyNoWait() override { return mark(HeadlessTerminal::keyNoWait()); }
  // Points to the monitor's grid and not to the terminal's copy, as the copy is made from the
  // grid. Without a grid, nothing is marked.
  console::Screen* screen = nullptr;

 private:
  std::string mark(std::string key) {
    // An empty text means that no key was waiting, and the grid is then left alone.
    if (!key.empty() && screen != nullptr) {
      // Row 2, column 12 is the first letter of the first name in the list, a cell that each paint
      // of the list writes.
      console::setCursor(*screen, 2, 12);
      console::writeText(*screen, "#");
    }
    return key;
  }
};

class WholeProgram : public ScratchDrive {
 protected:
  // The entries the main screen must show, one of each kind; a DEL container
  // and a text file that it must not.
  void writeSampleCollection() {
    // With ".." this makes seven rows. The values are picked for the odd cases of the columns: an
    // unclosed file that is read-only, a block count of six digits, a name of zeros, and a
    // negative length with graphics and control codes in the name.
    writeFile("C64/ALPHA.OVX", containerBytes(0x82, 2000, "ALPHA BLASTER"));
    writeFile("C64/BETA.OVX", containerBytes(0x02, 254, "BETA"));
    fs::permissions(host("C64/BETA.OVX"), fs::perms::owner_write, fs::perm_options::remove);
    writeFile("C64/CODE.OVX", containerBytes(0xC1, 123456 * 254, "SECRET CODE"));
    makeDirectory("C64/DEMOS");
    writeFile("C64/EMPTY.OVX", containerBytes(0x83, 0, ""));
    writeFile("C64/FUNNY.OVX", withName(containerBytes(0x84, -1, ""),
                                        Bytes{'F', 0, 'N', ' ', 'Y', 0xE1, 0xDB, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}));
    writeFile("C64/GHOST.OVX", containerBytes(0x80, 10, "DELETED"));
    writeFile("C64/README.TXT", textBytes("not a container"));
  }

  void writeContainers(const std::string& directory, int count) {
    for (int i = 1; i <= count; ++i) {
      char dosName[16];
      std::snprintf(dosName, sizeof dosName, "G%03d.OVX", i);
      // A length of i * 254 makes exactly i blocks, so the block column follows the number in the
      // name.
      writeFile(directory + "/" + dosName, containerBytes(0x82, i * 254, "GAME " + std::to_string(i)));
    }
  }
};

TEST_F(WholeProgram, MainScreenOfTheC64Directory) {
  writeSampleCollection();
  auto monitor = newMonitor();
  // Without keys the run stops at the first request for one, which leaves the start screen in
  // terminal_.shown.
  const Ending ending = runProgram(*monitor, {});
  ASSERT_FALSE(ending.ended) << ending.report;
  EXPECT_EQ(monitor->currentDirectory, "\\C64");
  EXPECT_EQ(diskmon::entryCount(monitor->table), 7);
  EXPECT_EQ(console::rowText(terminal_.shown, 2, 40, 64), diskmon::text::kTitle);
  EXPECT_EQ(console::rowText(terminal_.shown, 24, 2, 79), diskmon::text::kMenuControl);
  orvex::test::expectGoldenScreen(terminal_.shown, "main_c64");
}

// With no C64 directory the program stays in the root, where nothing is listed: index and line are
// both 0 instead of 1.
TEST_F(WholeProgram, MainScreenOfAnEmptyRoot) {
  auto monitor = newMonitor();
  const Ending ending = runProgram(*monitor, {});
  ASSERT_FALSE(ending.ended) << ending.report;
  EXPECT_EQ(monitor->currentDirectory, "\\");
  EXPECT_EQ(monitor->view.currentIndex, 0);
  EXPECT_EQ(monitor->view.cursorLine, 0);
  orvex::test::expectGoldenScreen(terminal_.shown, "main_empty_root");
}

TEST_F(WholeProgram, StartsInC64OnlyWhenItIsADirectory) {
  struct StartCase {
    const char* label;
    std::function<void()> prepare;
    const char* directory;
    const char* firstEntry;  // DOS name of entry 1, "" for an empty list
  };
  // A file called C64 must not be entered; it is listed in the root like another container. A
  // directory in lower case counts as C64, since DOS names have no case.
  const StartCase cases[] = {
      {"no C64", [] {}, "\\", ""},
      {"C64 is a file", [this] { writeFile("C64", containerBytes(0x82, 1, "NOT A DIRECTORY")); }, "\\", "C64"},
      {"c64 in lower case", [this] { makeDirectory("c64"); }, "\\C64", ".."},
      {"C64 directory", [this] { writeContainers("C64", 3); }, "\\C64", ".."},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The working directory is moved out of root_ before that is deleted, and back once it exists
    // again. The drives are then mounted anew, because each case needs an empty one.
    fs::current_path(previous_);
    fs::remove_all(root_);
    fs::create_directory(root_);
    fs::current_path(root_);
    mountScratchDrives();
    c.prepare();
    auto monitor = newMonitor();
    ASSERT_FALSE(runProgram(*monitor, {}).ended);
    EXPECT_EQ(monitor->currentDirectory, c.directory);
    const std::string first =
        diskmon::entryCount(monitor->table) == 0 ? std::string() : field(monitor->table.entries[0].dosName);
    EXPECT_EQ(first, std::string(c.firstEntry).empty() ? "" : padded(c.firstEntry, 12));
  }
}

// Escape ends the program by a ProgramExit with status 0 and an empty report, unlike the failures
// above.
TEST_F(WholeProgram, EscapeClearsTheScreenAndEndsInTheListedDirectory) {
  writeContainers("C64", 3);
  auto monitor = newMonitor();
  const Ending ending = runProgram(*monitor, {kDown, kEscape});
  ASSERT_TRUE(ending.ended);
  EXPECT_EQ(ending.status, 0);
  EXPECT_EQ(ending.report, "");
  // Both grids are compared, the program's own and the one handed to the terminal, so a screen
  // cleared in memory but not shown would be noticed.
  for (const console::Screen* screen : {&monitor->console.screen, &terminal_.shown}) {
    for (int row = 1; row <= console::kRows; ++row)
      for (int column = 1; column <= console::kColumns; ++column)
        ASSERT_EQ(console::cellAt(*screen, row, column), (console::Cell{' ', 15, 0})) << row << "," << column;
  }
  std::string current;
  ASSERT_EQ(dos::currentDirectory(0, current), dos::ok);
  EXPECT_EQ(current, "C64");
  EXPECT_EQ(fs::current_path(), fs::canonical(host("C64")));
}

TEST_F(WholeProgram, AnIgnoredKeyCausesNoRepaint) {
  writeContainers("C64", 3);
  struct KeyCase {
    std::string key;
    bool repaints;
  };
  // Up is pressed on the first entry, where the cursor cannot move, and still repaints: it is a
  // command that runs, not an ignored key.
  const KeyCase cases[] = {{kLeft, false},
                           {extendedKey('M'), false},
                           {kDelete, false},
                           {"\x08", false},
                           {"\x06", false},
                           {"x", false},
                           {"Z", false},
                           {"?", false},
                           {extendedKey(';'), false},
                           {kUp, true},
                           {kDown, true}};
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(c.key.back()));
    auto monitor = newMonitor();
    MarkingTerminal terminal;
    terminal.screen = &monitor->console.screen;
    ASSERT_FALSE(run(*monitor, terminal, {c.key}).ended);
    // The mark was put into the grid after the last paint. If it reaches the shown screen, the
    // list was not painted again.
    EXPECT_EQ(console::readCell(terminal.shown, 2, 12) == '#', !c.repaints);
  }
}

// With nothing listed there is no current entry: every key but ESC leaves the screen as it was.
TEST_F(WholeProgram, KeysOnAnEmptyListChangeNothing) {
  auto monitor = newMonitor();
  orvex::test::RecordingTerminal terminal;
  // Covers letters, control codes and cursor keys, so each command has to notice by itself that
  // there is no current entry.
  const std::vector<std::string> keys = {"t",    "u",    "d",    "e", "f",   "r",     "n",       "\r",
                                         "\x14", "\x15", "\x04", kUp, kDown, kPageUp, kPageDown, kLeft};
  ASSERT_FALSE(run(*monitor, terminal, keys).ended);
  // One screen for each key and one before the first. The check also keeps the subtraction below
  // from wrapping.
  ASSERT_GE(terminal.screens.size(), keys.size() + 1);
  // The screen shown when the first key was asked for. Counting from the end skips whatever was
  // recorded while the program started.
  const console::Screen& first = terminal.screens[terminal.screens.size() - keys.size() - 1];
  for (std::size_t i = terminal.screens.size() - keys.size(); i < terminal.screens.size(); ++i)
    EXPECT_EQ(orvex::test::screenDump(terminal.screens[i]), orvex::test::screenDump(first)) << "after key " << i;
  EXPECT_EQ(diskmon::entryCount(monitor->table), 0);
}

TEST_F(WholeProgram, PagesThroughTheListWithTheKeys) {
  writeContainers("C64", 49);  // and "..": 50 entries
  auto monitor = newMonitor();
  ASSERT_FALSE(runProgram(*monitor, {kPageDown, kPageDown, kPageDown, kPageDown}).ended);
  EXPECT_EQ(monitor->view.currentIndex, 31);
  EXPECT_EQ(monitor->view.cursorLine, 1);
  EXPECT_EQ(console::rowText(terminal_.shown, 21, 12, 27), padded("GAME 49", 16));

  auto again = newMonitor();
  ASSERT_FALSE(runProgram(*again, {kPageDown, kDown, kDown, kUp, kPageUp, kPageUp}).ended);
  EXPECT_EQ(again->view.currentIndex, 1);
  EXPECT_EQ(again->view.cursorLine, 1);
  EXPECT_EQ(console::rowText(terminal_.shown, 2, 12, 27), padded("..", 16));
}

// Each key of the loop reaches its command, letters in either case.
TEST_F(WholeProgram, EveryKeyOfTheTableReachesItsCommand) {
  using Check = std::function<void(const diskmon::Monitor&, const console::Screen& shown)>;
  // The check gets the monitor and the shown screen after the last key. It uses whichever tells
  // more: the table and the drive for commands that act at once, the screen for those that open a
  // window.
  struct KeyCase {
    const char* label;
    std::vector<std::string> keys;
    Check check;
  };
  // One character per row in table order: "..", A, B, C, SUB. A single comparison therefore shows
  // which rows carry a tag and that the two directories do not.
  const auto tags = [](const diskmon::Monitor& m) {
    std::string t;
    for (const auto& entry : m.table.entries) t += static_cast<char>(entry.tag);
    return t;
  };
  // Joins the rows so that a window's title can be found wherever it stands.
  const auto shownText = [](const console::Screen& screen) {
    std::string text;
    for (int row = 1; row <= console::kRows; ++row) text += console::rowText(screen, row) + "\n";
    return text;
  };
  // The keys are typed in small letters and capitals to show that both work. Commands on a file
  // begin with a Down, since the cursor starts on "..". After ^T and ^D the two directories are
  // all that is left, hence the count of 2; D alone takes one of five rows.
  const KeyCase cases[] = {
      {"T tags and moves down",
       {kDown, "t"},
       [&](const auto& m, const auto&) {
         EXPECT_EQ(tags(m), " X   ");
         EXPECT_EQ(m.view.currentIndex, 3);
       }},
      {"U untags and moves down",
       {kDown, "T", kUp, "U"},
       [&](const auto& m, const auto&) {
         EXPECT_EQ(tags(m), "     ");
         EXPECT_EQ(m.view.currentIndex, 3);
       }},
      {"^T tags all files", {"\x14"}, [&](const auto& m, const auto&) { EXPECT_EQ(tags(m), " XXX "); }},
      {"^U untags all", {"\x14", "\x15"}, [&](const auto& m, const auto&) { EXPECT_EQ(tags(m), "     "); }},
      {"D deletes the current file",
       {kDown, "d"},
       [&](const auto& m, const auto&) {
         EXPECT_EQ(diskmon::entryCount(m.table), 4);
         EXPECT_FALSE(fs::exists(host("C64/A.OVX")));
         EXPECT_TRUE(fs::exists(host("C64/B.OVX")));
       }},
      {"^D deletes the tagged files",
       {"\x14", "\x04"},
       [&](const auto& m, const auto&) {
         EXPECT_EQ(diskmon::entryCount(m.table), 2);
         EXPECT_FALSE(fs::exists(host("C64/C.OVX")));
       }},
      {"CR enters a directory",
       {kDown, kDown, kDown, kDown, "\r"},
       [&](const auto& m, const auto&) { EXPECT_EQ(m.currentDirectory, "\\C64\\SUB"); }},
      {"N shows the DOS name",
       {kDown, "n"},
       [&](const auto&, const auto& shown) {
         EXPECT_NE(shownText(shown).find(diskmon::text::kDosNameTitle), std::string::npos);
         EXPECT_EQ(console::rowText(shown, 12, 42, 53), padded("A.OVX", 12));
       }},
      {"F offers the file types",
       {kDown, "f"},
       [&](const auto&, const auto& shown) {
         EXPECT_NE(shownText(shown).find(diskmon::text::kFileTypeTitle), std::string::npos);
         EXPECT_EQ(console::rowText(shown, 12, 43, 45), "PRG");
       }},
      {"R asks for a new name",
       {kDown, "r"},
       [&](const auto&, const auto& shown) {
         EXPECT_NE(shownText(shown).find(diskmon::text::kRenameLabel), std::string::npos);
       }},
      {"E asks for a listing name",
       {kDown, "e"},
       [&](const auto&, const auto& shown) {
         EXPECT_NE(shownText(shown).find(diskmon::text::kExportLabel), std::string::npos);
       }},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The D and ^D cases really delete files, so the directory is built afresh for each case.
    fs::remove_all(host("C64"));
    writeFile("C64/A.OVX", containerBytes(0x82, 1, "ALPHA"));
    writeFile("C64/B.OVX", containerBytes(0x82, 1, "BETA"));
    writeFile("C64/C.OVX", containerBytes(0x82, 1, "GAMMA"));
    makeDirectory("C64/SUB");
    // The run before this one left the working directory inside the C64 that has just been
    // removed, so it goes back to the root before the drives are mounted again.
    fs::current_path(root_);
    mountScratchDrives();
    auto monitor = newMonitor();
    ASSERT_FALSE(runProgram(*monitor, c.keys).ended);
    c.check(*monitor, terminal_.shown);
  }
}

}  // namespace
