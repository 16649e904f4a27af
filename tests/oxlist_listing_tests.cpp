// Whole listings over scratch directories mounted as drives: path
// resolution, the golden listing, /C, the no-match and drive endings,
// paging, the lister's read-only promise, and the built program on a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/container.h"
#include "oxlist/drives.h"
#include "oxlist/lister.h"
#include "oxlist/listing.h"
#include "oxlist/numbers.h"
#include "oxlist/options.h"
#include "oxlist/state.h"
#include "oxlist/texts.h"
#include "platform/dos/dos.h"
#include "platform/program/program.h"
#include "platform/screen/console_testing.h"
#include "tests/scratch_drive.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using orvex::test::readHostFile;
using orvex::test::setModificationTime;
using orvex::test::writeHostFile;

// A container as the converter writes it, with another type byte and
// `dataBytes` bytes after the header (fewer than the length claims, if asked).
std::string containerBytes(std::string_view name, unsigned char type, std::int32_t length, std::size_t dataBytes) {
  // The claimed length and the number of data bytes are independent, so a test can build a file
  // whose header promises more than it holds. SHORT.OVX, for example, claims 2540 bytes and has
  // none after its header.
  return orvex::test::containerBytes(name, type, length, std::string(dataBytes, 'D'));
}

// Masks what depends on the host file system: the serial digits and the free-space line.
std::string maskVolumeFacts(std::string listing) {
  // Each mask applies only if its marker text is found, so output without a serial or free-space
  // line, such as a help screen, passes through unchanged.
  const std::string serial(oxlist::text::kSerialNumberIs);
  // The replacement is nine characters, as wide as a serial like 1234-5678, so the line keeps its
  // length.
  if (auto at = listing.find(serial); at != std::string::npos) listing.replace(at + serial.size(), 9, "####-####");
  const std::string freeMark(oxlist::text::kBytesFree);
  if (auto at = listing.find(freeMark); at != std::string::npos) {
    // The whole line around the marker goes, not just the digits, because the width of the number
    // varies with the host disk too. The search backwards needs a line end before the marker. If
    // none follows, `end` is npos and replace cuts to the end of the text.
    const auto start = listing.rfind("\n\r", at) + 2;
    const auto end = listing.find("\n\r", at);
    listing.replace(start, end - start, "<free space>");
  }
  return listing;
}

// The lines of a listing, split at its LF CR line ends.
std::vector<std::string> linesOf(const std::string& listing) {
  // Only the pair LF CR separates lines, so a lone LF stays inside its line: "found.\n\n\r" gives
  // one line, "found.\n". Text after the last pair becomes a final line, but a listing that ends
  // with the pair adds no empty one.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (auto end = listing.find("\n\r"); end != std::string::npos; end = listing.find("\n\r", start)) {
    lines.push_back(listing.substr(start, end - start));
    start = end + 2;
  }
  if (start < listing.size()) lines.push_back(listing.substr(start));
  return lines;
}

// Status 0 with an empty report also stands for a run that returned normally, without throwing an
// exit.
struct Outcome {
  std::string output;
  int status = 0;
  std::string report;  // the failure report, when the run ended with one
  std::string notice;  // what went to standard error without ending the run
};

// Drives C: (with the working directory C:\WORK) and D: on a scratch directory,
// TZ=UTC so that dates are stable.
class OxlistListing : public orvex::test::ScratchDrive {
 protected:
  OxlistListing()
      : ScratchDrive(
            {.prefix = "oxlist-test", .drives = {{'C', "c"}, {'D', "d"}}, .workingDirectory = "c/WORK", .utc = true}) {}

  void SetUp() override {
    ScratchDrive::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so the failure has to
    // be checked here before going on.
    if (HasFatalFailure()) return;
    console::captureStandardOutput(&captured);
  }

  void TearDown() override {
    // The console holds a pointer to a member of this fixture, so it must let go before the
    // fixture is destroyed.
    console::captureStandardOutput(nullptr);
    ScratchDrive::TearDown();
  }

  // Runs the main flow on a command tail, as the program would after start-up.
  Outcome run(std::string_view tail, std::deque<int> keys = {}, int pause = 0) {
    // Several tests call this in a loop. Clearing first keeps one run's output out of the next
    // one's result.
    captured.clear();
    oxlist::ListerState state;
    state.pauseFlag = static_cast<std::int16_t>(pause);
    // The lambda refers to the local key queue, which works because the state that holds it ends
    // with this call. A pause with no key left fails the test and answers 'q', which ends the
    // listing instead of reading from an empty queue.
    state.pauseKey = [&keys]() -> int {
      if (keys.empty()) {
        ADD_FAILURE() << "unexpected pause";
        return 'q';
      }
      const int key = keys.front();
      keys.pop_front();
      return key;
    };
    Outcome result;
    console::captureStandardError(&result.notice);
    // The lister ends early by throwing ProgramExit. Catching it here turns an exit into data that
    // the test can compare, and lets the test process carry on.
    try {
      oxlist::runLister(state, tail);
    } catch (const dos::ProgramExit& exit) {
      result.status = exit.status;
      result.report = exit.report;
    }
    console::captureStandardError(nullptr);
    result.output = captured;
    return result;
  }

  // D:\GAMES with every kind of entry the listing tells apart.
  void makeGames() {
    const fs::path games = root_ / "d" / "GAMES";
    fs::create_directories(games / "SUBDIR");
    writeHostFile(games / "SUBDIR" / "INNER.TXT", "not listed");
    writeHostFile(games / "A$B.DAT", "hello");
    // The entries from here on vary type byte, claimed length and real size separately. GAME1.DAT
    // is a container without the .OVX extension, NEG.OVX claims a length of -1, and TINY.OVX stops
    // after four bytes, far short of a full header.
    writeHostFile(games / "DOLLAR.OVX", containerBytes("$CASH$", 0xC3, 100, 100));
    writeHostFile(games / "FULLNAME.OVX", containerBytes("ABCDEFGHIJKLMNOP", 0x81, 300, 300));
    writeHostFile(games / "GAME1.DAT", containerBytes("ELITE", 0x82, 10240, 10240));
    writeHostFile(games / "LOCKED.OVX", containerBytes("LOCKED", 0x42, 254, 254));
    writeHostFile(games / "NEG.OVX", containerBytes("MINUS", 0x82, -1, 0));
    // This file starts with the letters C64 but differs in the fourth byte and is 64 bytes long,
    // shorter than the 256-byte container header.
    writeHostFile(games / "NOTC64.BIN", "C64\x02"s + std::string(60, 'x'));
    writeHostFile(games / "ODDTYPE.OVX", containerBytes("ODD", 0x8F, 0, 0));
    writeHostFile(games / "README.TXT", std::string(1234, 'r'));
    writeHostFile(games / "SHORT.OVX", containerBytes("SHORT", 0x82, 2540, 0));
    writeHostFile(games / "TINY.OVX", "C64\x01"s);
    setModificationTime(games / "A$B.DAT", {2001, 1, 1, 0, 0});
    setModificationTime(games / "DOLLAR.OVX", {1999, 12, 31, 23, 59});
    setModificationTime(games / "FULLNAME.OVX", {2000, 2, 29, 12, 30});
    setModificationTime(games / "GAME1.DAT", {1996, 3, 14, 15, 7});
    setModificationTime(games / "LOCKED.OVX", {1998, 8, 8, 8, 8});
    setModificationTime(games / "NEG.OVX", {2010, 6, 15, 10, 0});
    setModificationTime(games / "NOTC64.BIN", {2005, 5, 5, 5, 5});
    setModificationTime(games / "ODDTYPE.OVX", {2020, 10, 10, 20, 20});
    setModificationTime(games / "README.TXT", {2024, 2, 29, 13, 45});
    setModificationTime(games / "SHORT.OVX", {1997, 7, 7, 7, 7});
    setModificationTime(games / "TINY.OVX", {1980, 1, 1, 0, 0});
    // Directory times come last because creating an entry changes the time of the directory that
    // holds it. GAMES and the root of D: supply the dates of the "." and ".." lines, so a test
    // that adds something to D: later must set the root's time again.
    setModificationTime(games / "SUBDIR", {1999, 7, 4, 23, 59});
    setModificationTime(games, {1996, 3, 14, 9, 5});
    setModificationTime(root_ / "d", {1995, 1, 2, 8, 0});
  }

  // The console writes here through a pointer between SetUp and TearDown, and run() copies the
  // text out.
  std::string captured;
};

// ------------------------------------------------------------- paths ---

TEST_F(OxlistListing, ResolveListingPath) {
  fs::create_directories(root_ / "d" / "GAMES");
  struct ResolveCase {
    std::string currentDirectory;  // changed to first, on C:
    std::string path;
    std::string resolved;
    int drive;
  };
  // Drives are numbered from A as 1, so C is 3 and D is 4. Resolving does not require the target
  // to exist: A: is not mounted and C:\WORK has no GAMES here, yet both names just gain a
  // backslash. From the root, ".." has no parent to go to and becomes a bare "C:".
  const std::vector<ResolveCase> cases = {
      {"C:\\WORK", "", "C:\\WORK\\", 3},
      {"C:\\WORK", ".", "C:\\WORK\\", 3},
      {"C:\\WORK", ".\\", "C:\\WORK\\", 3},
      {"C:\\WORK", "..", "C:\\", 3},
      {"C:\\WORK", "..\\", "C:\\", 3},
      {"C:\\WORK", "D:", "D:\\", 4},
      {"C:\\WORK", "GAMES", "GAMES\\", 3},
      {"C:\\WORK", "A:GAMES", "A:GAMES\\", 1},
      {"C:\\WORK", "D:\\GAMES\\", "D:\\GAMES\\", 4},
      {"C:\\", "..", "C:", 3},
      {"C:\\", "", "C:\\", 3},
  };
  for (const ResolveCase& c : cases) {
    SCOPED_TRACE(c.currentDirectory + " " + c.path);
    // Each case sets its own directory, since the previous one may have left C: at the root.
    ASSERT_EQ(dos::changeDirectory(c.currentDirectory), dos::ok);
    oxlist::ListerState state;
    std::string path = c.path;
    EXPECT_EQ(oxlist::resolveListingPath(state, path), c.drive);
    EXPECT_EQ(path, c.resolved);
    EXPECT_EQ(oxlist::currentDriveLetter(), 'C');  // the drive that was current stays current
    // Resolving must leave the caller's directory as it was, even for paths that name a parent or
    // another drive.
    EXPECT_EQ(oxlist::currentDriveDirectory(), c.currentDirectory == "C:\\" ? "C:\\" : "C:\\WORK");
  }
  EXPECT_EQ(captured, "");

  // Another drive's own current directory is the one listed for "D:".
  ASSERT_EQ(dos::changeDirectory("D:\\GAMES"), dos::ok);
  oxlist::ListerState state;
  std::string path = "D:";
  EXPECT_EQ(oxlist::resolveListingPath(state, path), 4);
  EXPECT_EQ(path, "D:\\GAMES\\");
  EXPECT_EQ(oxlist::currentDriveLetter(), 'C');
}

// ----------------------------------------------------------- listings ---

TEST_F(OxlistListing, GoldenListing) {
  makeGames();
  // The lower-case tail must give the same golden text that the built program is held to for
  // "D:\GAMES".
  const Outcome result = run("d:\\games");
  EXPECT_EQ(result.status, 0);
  orvex::test::expectGoldenFile("oxlist/games.txt", maskVolumeFacts(result.output));

  // These checks use the unmasked output, because masking hides the serial digits and replaces the
  // free-space line together with its indent.
  const std::vector<std::string> lines = linesOf(result.output);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], " Volume in Drive D has no label");
  EXPECT_EQ(lines[1].size(), 34u);
  EXPECT_EQ(lines.back().substr(0, 11), oxlist::text::kFreeIndent);
}

TEST_F(OxlistListing, ContainerOnlyCountsEveryEntry) {
  const fs::path sub = root_ / "d" / "SUB";
  fs::create_directories(sub);
  writeHostFile(sub / "ONE.TXT", "1");
  writeHostFile(sub / "TWO.TXT", "22");
  writeHostFile(sub / "THREE.TXT", "333");
  writeHostFile(sub / "GAME.OVX", containerBytes("GAME", 0x82, 600, 600));
  for (const char* name : {"ONE.TXT", "TWO.TXT", "THREE.TXT", "GAME.OVX"})
    setModificationTime(sub / name, {2001, 2, 3, 4, 5});
  // This time is printed on the "." line, so it is set after the four files have been created in
  // the directory.
  setModificationTime(sub, {2001, 2, 3, 4, 5});
  setModificationTime(root_ / "d", {2001, 2, 3, 4, 5});

  // The spellings cover a bare directory, a trailing backslash, a pattern, a lower-case switch and
  // two switches run together. No keys are supplied, so the /P case also proves that a listing
  // this short does not pause.
  for (const std::string tail : {"D:\\SUB /C", "D:\\SUB\\ /c", "D:\\SUB\\*.* /P/C"}) {
    SCOPED_TRACE(tail);
    const Outcome result = run(tail, {}, 0);
    EXPECT_EQ(result.status, 0);
    const std::vector<std::string> lines = linesOf(result.output);
    // Nine lines are four of header, ".", "..", the one container, the totals and the free space.
    // The three text files are left out.
    ASSERT_EQ(lines.size(), 9u);
    // One literal stands for each column or gap. The date reads day, month, year: 3 February 2001
    // prints as 03-02-01. A directory shows 0 blocks and its own name in quotes.
    EXPECT_EQ(lines[4],
              ".            "
              "  "
              " <DIR>     "
              "03-02-01"
              "  "
              " 4:05a"
              "   "
              "0     "
              "\""
              ".\"               "
              "  "
              "DIR");
    EXPECT_EQ(lines[5].substr(0, 2), "..");
    // The size column counts the whole file, 256 header bytes plus 600 of data. The block count
    // comes from the data alone: 600 bytes round up to 3 blocks, while 856 would need 4.
    EXPECT_EQ(lines[6],
              "GAME.OVX     "
              "  "
              "       856"
              " "
              "03-02-01"
              "  "
              " 4:05a"
              "   "
              "3     "
              "\""
              "GAME\"            "
              "  "
              "PRG");
    // Hidden entries still count: six are ".", "..", three text files and the container, and 862
    // bytes are 1 + 2 + 3 + 856.
    EXPECT_EQ(lines[7], "       6 Files        862 Bytes              3 BLOCKS LISTED.");
  }
}

TEST_F(OxlistListing, BareNamesListTheirDirectory) {
  makeGames();
  writeHostFile(root_ / "d" / "AAA.TXT", "first entry of the root is a file");
  // The relative name GAMES needs a directory of its own on C:, since makeGames() only fills D:.
  fs::create_directories(root_ / "c" / "WORK" / "GAMES");
  struct BareCase {
    std::string currentDirectory;
    std::string tail;
    std::string directoryLine;
  };
  // A directory name gains "\*.*", while a file name or pattern is shown as given. Order matters:
  // the case that changes the directory of D: comes after those that expect a plain "D:" to mean
  // its root, and the case after it uses an absolute path.
  const std::vector<BareCase> cases = {
      {"C:\\WORK", "D:", " Directory of D:\\*.*"},
      {"C:\\WORK", "D:\\", " Directory of D:\\*.*"},
      {"C:\\WORK", "GAMES", " Directory of GAMES\\*.*"},
      {"C:\\WORK", "GAMES\\", " Directory of GAMES\\*.*"},
      {"C:\\WORK", "..", " Directory of C:\\*.*"},
      {"C:\\WORK", ".", " Directory of C:\\WORK\\*.*"},
      {"C:\\WORK", "", " Directory of C:\\WORK\\*.*"},
      {"C:\\WORK", "D:\\GAMES", " Directory of D:\\GAMES\\*.*"},
      {"C:\\WORK", "D:\\GAMES\\*.OVX", " Directory of D:\\GAMES\\*.OVX"},
      {"C:\\WORK", "D:\\GAMES\\GAME1.DAT", " Directory of D:\\GAMES\\GAME1.DAT"},
      {"D:\\GAMES", "D:..", " Directory of D:..\\*.*"},
      {"C:\\WORK", "D:\\GAMES\\..", " Directory of D:\\GAMES\\..\\*.*"},
  };
  for (const BareCase& c : cases) {
    SCOPED_TRACE(c.tail);
    ASSERT_EQ(dos::changeDirectory(c.currentDirectory), dos::ok);
    const Outcome result = run(c.tail);
    EXPECT_EQ(result.status, 0);
    const std::vector<std::string> lines = linesOf(result.output);
    // The smallest listing here, a single file, has seven lines: four of header, one entry, the
    // totals and the free space.
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[2], oxlist::leftAligned(c.directoryLine, 44));
    EXPECT_NE(lines[lines.size() - 2].find(oxlist::text::kBlocksListed), std::string::npos);
  }
}

TEST_F(OxlistListing, NoMatchAndMissingDirectories) {
  makeGames();
  struct EndCase {
    std::string tail;
    int status;
    std::string report;  // exit 1 always comes with one
  };
  // A pattern or file that matches nothing in an existing directory is a normal end with status 0.
  // A missing directory, or a file used as one, gives status 1 and a report with the full path, so
  // "NOSUCH\" is reported under C:\WORK.
  const std::vector<EndCase> cases = {
      {"D:\\GAMES\\*.XYZ", 0, ""},
      {"D:\\GAMES\\NOSUCH.PRG /P", 0, ""},
      {"D:\\NOSUCH\\*.*", 1, "Path not found: D:\\NOSUCH\\*.*"},
      {"NOSUCH\\", 1, "Path not found: C:\\WORK\\NOSUCH\\*.*"},
      {"D:\\GAMES\\README.TXT\\*.*", 1, "Path not found: D:\\GAMES\\README.TXT\\*.*"},
      {"D:\\NOPE\\DIR", 1, "Path not found: D:\\NOPE\\DIR"},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.tail);
    const Outcome result = run(c.tail);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.report, c.report);
    const std::vector<std::string> lines = linesOf(result.output);
    ASSERT_EQ(lines.size(), 5u);
    // The message ends with an extra LF before the LF CR pair, and linesOf() leaves it on the
    // line. Neither totals nor free space follow, which makes five lines in all.
    EXPECT_EQ(lines[4], "  No matching Files or DOSPaths found.\n");
    EXPECT_EQ(result.output.substr(result.output.size() - 3), "\n\n\r");
  }
}

TEST_F(OxlistListing, UnmountedDrivesEndAtOnce) {
  for (const std::string tail : {"Q:", "Q:\\GAMES", "q:*.prg /p", "Q:GAMES", "Q:\\GAMES\\..", "1:"}) {
    SCOPED_TRACE(tail);
    const Outcome result = run(tail);
    EXPECT_EQ(result.status, 1);
    // The drive is refused before any header is printed, so this message is the entire output.
    EXPECT_EQ(result.output, "Invalid Drive Specification\n\r");
    EXPECT_EQ(result.report, "Invalid drive: " + oxlist::normaliseTail(tail).substr(0, 2));
    EXPECT_EQ(oxlist::currentDriveLetter(), 'C');
  }
}

TEST_F(OxlistListing, PausedListingQuitsWithoutTotals) {
  const fs::path many = root_ / "d" / "MANY";
  fs::create_directories(many);
  // Counting from 100 keeps every number at three digits, so name order and number order agree.
  for (int i = 0; i < 30; ++i) writeHostFile(many / ("F" + std::to_string(100 + i) + ".TXT"), "x");

  const Outcome quit = run("D:\\MANY /P", {'q'}, 0);
  EXPECT_EQ(quit.status, 0);
  std::vector<std::string> lines = linesOf(quit.output);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[24], oxlist::text::kPausePrompt);
  EXPECT_EQ(lines[23].substr(0, 8), "F117.TXT");  // 4 header lines, ".", "..", F100 to F117

  // One key is enough: the lines left after the first prompt do not fill another page, and a
  // second pause would fail the test for want of a key.
  const Outcome on = run("D:\\MANY /P", {' '}, 0);
  EXPECT_EQ(on.status, 0);
  lines = linesOf(on.output);
  ASSERT_EQ(lines.size(), 39u);  // 4 header lines, 32 entries, totals, free, and the prompt line
  EXPECT_EQ(lines[24], oxlist::text::kPausePrompt);
  EXPECT_EQ(lines[25].substr(0, 8), "F118.TXT");
  EXPECT_EQ(lines[37].substr(0, 21), "      32 Files       ");
}

TEST_F(OxlistListing, ListingReadsButNeverChangesAFile) {
  makeGames();
  const fs::path games = root_ / "d" / "GAMES";
  // With write permission gone, the lister has to manage with read access alone.
  fs::permissions(games / "GAME1.DAT", fs::perms::owner_read | fs::perms::group_read);
  // The snapshot maps each regular file under the scratch root to its contents and modification
  // time. Comparing whole maps also catches files that were added or removed.
  std::map<std::string, std::pair<std::string, fs::file_time_type>> before;
  for (const auto& entry : fs::recursive_directory_iterator(root_))
    if (entry.is_regular_file()) before[entry.path()] = {readHostFile(entry.path()), entry.last_write_time()};

  EXPECT_EQ(run("D:\\GAMES").status, 0);
  EXPECT_EQ(run("D:\\GAMES /C").status, 0);

  std::map<std::string, std::pair<std::string, fs::file_time_type>> after;
  for (const auto& entry : fs::recursive_directory_iterator(root_))
    if (entry.is_regular_file()) after[entry.path()] = {readHostFile(entry.path()), entry.last_write_time()};
  EXPECT_TRUE(before == after);

  // A file that went away since the search is an ordinary PC file, and stays away.
  oxlist::ListerState state;
  const oxlist::ContainerSummary gone = oxlist::readContainerSummary(state, "D:\\GAMES\\GONE.OVX");
  EXPECT_FALSE(gone.isContainer);
  EXPECT_FALSE(fs::exists(games / "GONE.OVX"));
}

TEST_F(OxlistListing, UnreadableFileIsAnOrdinaryFile) {
  const fs::path games = root_ / "d" / "GAMES";
  fs::create_directories(games);
  writeHostFile(games / "LOCKED.OVX", containerBytes("LOCKED", 0x82, 10, 10));
  setModificationTime(games / "LOCKED.OVX", {1998, 8, 8, 8, 8});
  // The header itself is a valid container, so only the missing read permission can make the
  // lister treat it as an ordinary file.
  fs::permissions(games / "LOCKED.OVX", fs::perms::none);
  // Root reads every file: in-process only as another user.
  if (geteuid() != 0) {
    oxlist::ListerState state;
    EXPECT_FALSE(oxlist::readContainerSummary(state, "D:\\GAMES\\LOCKED.OVX").isContainer);
  }
  // The built program, as nobody when the tests run as root (CI): a PC file's
  // line, without the C64 name and type, and no failure.
  const orvex::test::ProgramRun run =
      runBuiltProgramUnprivileged(fs::path(ORVEX_BINARY_DIR) / "oxlist" / "oxlist", {"C:\\"}, games, root_ / "io");
  EXPECT_EQ(run.status, 0) << run.report;
  EXPECT_EQ(run.report, "");
  const std::vector<std::string> lines = linesOf(run.output);
  // The root of a drive has no "." or ".." lines here, which leaves four of header, one entry, the
  // totals and the free space.
  ASSERT_EQ(lines.size(), 7u) << run.output;
  // The size, 256 + 10 bytes, can still be shown although the contents can't be read. The C64
  // columns are absent and the file adds 0 blocks.
  EXPECT_EQ(lines[4], "LOCKED.OVX            266 08-08-98   8:08a");
  EXPECT_EQ(lines[5], "         1 File         266 Bytes              0 BLOCKS LISTED.");
}

TEST_F(OxlistListing, BytesTotalPastTwoGibibytes) {
  const fs::path big = root_ / "d" / "BIG";
  fs::create_directories(big);
  for (const char* name : {"HALF1.BIN", "HALF2.BIN"}) {
    const int fd = ::open((big / name).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Each file alone fits a signed 32-bit number, but the sum, 3221225472, does not: it would
    // wrap to -1073741824.
    ASSERT_EQ(ftruncate(fd, 1610612736), 0);  // 1.5 GiB, sparse
    ::close(fd);
  }
  const Outcome result = run("D:\\BIG");
  const std::vector<std::string> lines = linesOf(result.output);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[8], "       4 Files 3221225472 Bytes              0 BLOCKS LISTED.");
}

TEST_F(OxlistListing, VolumeQueriesOfMissingDrives) {
  oxlist::ListerState state;
  EXPECT_EQ(oxlist::freeBytes(17), -1);  // Q: is not mounted
  state.serialNumber = 0x12345678;
  // The text is the stored number in hexadecimal, split into its high and low halves.
  EXPECT_EQ(oxlist::volumeSerialText(state, 17), "1234-5678");  // a failed query keeps the record
  std::string label = "untouched";
  EXPECT_FALSE(oxlist::findVolumeLabel(state, "Q:\\*.*", label));
  EXPECT_FALSE(oxlist::findVolumeLabel(state, "D:\\NOSUCH\\*.*", label));
  EXPECT_EQ(label, "untouched");
  EXPECT_GE(oxlist::freeBytes(4), 0);
}

// ------------------------------------------------- the built program ---

struct Child {
  std::string output;
  // Stays -1 when the pipe can't be made or the program is ended by a signal, so it can't be
  // mistaken for an exit status.
  int status = -1;
};

// Runs a program with its standard output on a pipe and no controlling terminal.
Child runProgram(const fs::path& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment, const fs::path& directory) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal: the pause must go on by itself
    dup2(pipeEnds[1], 1);
    const int devNull = ::open("/dev/null", O_RDWR);
    dup2(devNull, 0);
    // Error output is discarded, so the captured text is standard output alone.
    dup2(devNull, 2);
    ::close(pipeEnds[0]);
    // The child leaves through _exit so that it doesn't run the test process's exit handlers or
    // flush its copied buffers. 126 and 127 differ from the statuses the tests expect, so a failed
    // start shows as a mismatch.
    if (chdir(directory.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    std::string name = program.filename();
    argv.push_back(name.data());
    // execve needs pointers to writable strings. The copies are complete before any pointer is
    // taken, so no later growth can move the text.
    std::vector<std::string> args = arguments;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The program gets these variables only and inherits nothing from the environment of the test
    // run.
    std::vector<std::string> env = environment;
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  ::close(pipeEnds[1]);
  Child child;
  char buffer[4096];
  // Reading runs to end of file, which comes only when every write end is closed; that is why the
  // parent closes its own first. An interrupted read is tried again. The wait comes after the
  // loop, because a child blocked on a full pipe would never exit.
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);)
    if (n > 0) child.output.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  child.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return child;
}

TEST_F(OxlistListing, BuiltProgramOnAPipe) {
  makeGames();
  const fs::path many = root_ / "d" / "MANY";
  fs::create_directories(many);
  for (int i = 0; i < 30; ++i) writeHostFile(many / ("F" + std::to_string(100 + i) + ".TXT"), "x");
  setModificationTime(root_ / "d", {1995, 1, 2, 8, 0});  // the ".." of D:\GAMES, changed by making MANY

  const fs::path bin = fs::path(ORVEX_BINARY_DIR) / "oxlist";
  // TZ=UTC matches the fixture's time zone, so the program's dates agree with the golden listing
  // made in-process.
  const std::vector<std::string> env = {"HOME=" + (root_ / "c").string(), "ORVEX_DRIVES=D=" + (root_ / "d").string(),
                                        "TZ=UTC", "PATH=/usr/bin:/bin"};
  const fs::path work = root_ / "c" / "WORK";

  struct ProgramCase {
    std::string program;
    std::vector<std::string> arguments;
    int status;
    std::string golden;    // below tests/golden, compared masked, when not empty
    std::string expected;  // compared whole otherwise
  };
  // Three spellings of one directory, including its host path, must all give the same golden
  // listing, and the program must work under both its lower-case and upper-case names.
  const std::vector<ProgramCase> cases = {
      {"oxlist", {"D:\\GAMES"}, 0, "oxlist/games.txt", ""},
      {"OXLIST", {"d:\\games"}, 0, "oxlist/games.txt", ""},
      {"oxlist", {(root_ / "d" / "GAMES").string()}, 0, "oxlist/games.txt", ""},  // a host path
      {"oxlist", {"/?"}, 0, "oxlist/help.txt", ""},
      // --help and -h add the long options, what the shell changes and the
      // manual page; "/?" is the screen alone.
      {"oxlist", {"--help"}, 0, "oxlist/help_linux.txt", ""},
      {"OXLIST", {"-h"}, 0, "oxlist/help_linux.txt", ""},
      {"oxlist", {"--version"}, 0, "", std::string(oxlist::text::kVersion) + "\n\r"},
      {"oxlist", {"Q:"}, 1, "", "Invalid Drive Specification\n\r"},
      {"oxlist", {"D:\\NOSUCH\\"}, 1, "", ""},
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.program + " " + (c.arguments.empty() ? "" : c.arguments[0]));
    const Child child = runProgram(bin / c.program, c.arguments, env, work);
    EXPECT_EQ(child.status, c.status);
    if (!c.golden.empty()) {
      orvex::test::expectGoldenFile(c.golden, orvex::test::withoutVersion(maskVolumeFacts(child.output)));
    } else if (!c.expected.empty()) {
      // A case with neither a golden file nor an expected text, such as the missing directory, is
      // checked by its status alone.
      EXPECT_EQ(child.output, c.expected);
    }
  }

  // Without a terminal the pause goes on at once: the prompt, then the rest.
  const Child paused = runProgram(bin / "oxlist", {"D:\\MANY", "/P"}, env, work);
  EXPECT_EQ(paused.status, 0);
  const std::vector<std::string> lines = linesOf(paused.output);
  // The same count as the in-process run that answers the prompt with a space: 4 header lines, 32
  // entries, the prompt, the totals and the free space.
  ASSERT_EQ(lines.size(), 39u);
  EXPECT_EQ(lines[24], oxlist::text::kPausePrompt);
  EXPECT_EQ(lines[37].substr(0, 21), "      32 Files       ");
}

}  // namespace
