// The built diskmon in a real terminal (tmux): start-up in $HOME/C64 or the
// root of C:, the main screen, paging, ESC and the terminal given back; and
// --help/--version, which never touch the terminal.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/container.h"
#include "diskmon/texts.h"
#include "tests/scratch_drive.h"
#include "tests/tmux_harness.h"

namespace {

namespace fs = std::filesystem;
using orvex::test::TmuxOptions;
using orvex::test::TmuxSession;

// The build supplies ORVEX_BINARY_DIR, and the program has to be built there before these tests
// run; both the terminal tests and the command-line test assert that the file exists.
const std::string kDiskmon = std::string(ORVEX_BINARY_DIR) + "/diskmon/diskmon";
const std::string kVerticalEdge = "\xE2\x94\x82";  // the frame's left edge, U+2502

// A container header with load address 0 and two zero data bytes, whatever the length claims.
void writeContainer(const fs::path& path, unsigned char type, std::int32_t length, const std::string& name) {
  // Two bytes are enough because the tests read only the names in the list, so a header may claim
  // 7620 bytes while the file stays tiny.
  orvex::test::writeHostFile(path, orvex::test::containerBytes(name, type, length, std::string(2, '\0'), 0));
}

// The 16-character name column of a list row as the terminal shows it, or ""
// when the row is no list row.
std::string listName(const std::string& row) {
  // The edge is one character on the screen but three bytes in UTF-8, so it is cut off by its byte
  // size. The name then lies at offsets 10 to 25 of what remains.
  if (row.rfind(kVerticalEdge, 0) != 0) return "";
  std::string rest = row.substr(kVerticalEdge.size());
  // A captured row may end before the name column does. Padding to 26 keeps substr(10, 16) inside
  // the string, since a start past the end would throw.
  rest.resize(std::max<std::size_t>(rest.size(), 26), ' ');
  std::string name = rest.substr(10, 16);
  // For a column of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole name
  // is erased and "" comes back.
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

class DiskmonTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp at once and the test body does not run, but TearDown still does, with
    // home_ still empty.
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux not installed";
    ASSERT_TRUE(fs::exists(kDiskmon)) << kDiskmon;
    home_ = orvex::test::makeScratchDirectory("diskmon-e2e");
    ASSERT_FALSE(home_.empty());
  }
  void TearDown() override { orvex::test::removeScratchDirectory(home_); }

  // Started from "/" so that only the choice of drive C: can bring it home.
  TmuxOptions options(int rows) const {
    // Width is fixed at 80 because the tests count on screen positions; only the number of rows
    // varies. HOME leads into the scratch directory, so the user's own C64 directory plays no
    // part.
    TmuxOptions o;
    o.rows = rows;
    o.columns = 80;
    o.workingDirectory = "/";
    o.environment = {{"HOME", home_.string()}, {"ORVEX_DRIVES", ""}};
    return o;
  }

  // The exit has to be awaited before the status, the error output and the terminal's state mean
  // anything. A failed ASSERT here leaves only this helper, so callers make it their last step.
  void quitAndExpectTerminalBack(TmuxSession& session) {
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitExit()) << session.screenText();
    EXPECT_EQ(session.exitStatus(), 0) << session.stderrText();
    EXPECT_EQ(session.stderrText(), "");
    EXPECT_TRUE(session.terminalRestored()) << session.restoreReport();
  }

  fs::path home_;
};

// The parameter is the number of terminal rows.
class DiskmonAtSize : public DiskmonTerminal, public ::testing::WithParamInterface<int> {};

TEST_P(DiskmonAtSize, StartsInC64ListsAndPagesThroughIt) {
  fs::create_directory(home_ / "C64");
  for (int i = 1; i <= 30; ++i) {
    char name[16];
    // The zero-padded number keeps the host names in numeric order, G002 before G010, while the
    // container names "GAME 2" and "GAME 10" would sort the other way round.
    std::snprintf(name, sizeof name, "G%03d.OVX", i);
    writeContainer(home_ / "C64" / name, 0x82, i * 254, "GAME " + std::to_string(i));
  }
  // Type 0x80 is the closed bit with file type 0, a deleted file; the list has to leave it out.
  writeContainer(home_ / "C64" / "ZDELETED.OVX", 0x80, 1, "NOT SHOWN");

  TmuxSession session({kDiskmon}, options(GetParam()));
  ASSERT_TRUE(session.waitForText(diskmon::text::kTitle)) << session.screenText();
  ASSERT_TRUE(session.waitStable());
  EXPECT_NE(session.row(2).find(diskmon::text::kTitle), std::string::npos);
  EXPECT_NE(session.row(6).find(diskmon::text::kCurrentDirectory), std::string::npos);
  EXPECT_NE(session.row(7).find("\\C64"), std::string::npos) << session.row(7);
  EXPECT_NE(session.row(23).find(diskmon::text::kMenuNormal), std::string::npos) << session.row(23);
  EXPECT_NE(session.row(24).find(diskmon::text::kMenuControl), std::string::npos) << session.row(24);
  // Rows 2 to 21 hold twenty entries. Entry 1 is "..", so entry n shows "GAME n-1" and the last
  // line, entry 20, shows GAME 19.
  EXPECT_EQ(listName(session.row(2)), "..");
  EXPECT_EQ(listName(session.row(3)), "GAME 1");
  EXPECT_EQ(listName(session.row(21)), "GAME 19");

  // Ten entries a page; the page stops with entry 31 ("GAME 30") on the last line.
  session.sendKeys({"PageDown"});
  // The lambda's rows count from 0 and session.row() from 1, so rows[1] is row 2. Ten entries on,
  // the top line is entry 11, which is GAME 10.
  ASSERT_TRUE(session.waitUntil([](const auto& rows) { return listName(rows[1]) == "GAME 10"; }))
      << session.screenText();
  // These keys ask for more than the list has. The last page holds entries 12 to 31, so the top
  // line ends at GAME 11.
  session.sendKeys({"PageDown", "PageDown", "Down"});
  ASSERT_TRUE(session.waitUntil([](const auto& rows) { return listName(rows[20]) == "GAME 30"; }))
      << session.screenText();
  ASSERT_TRUE(session.waitStable());
  EXPECT_EQ(listName(session.row(2)), "GAME 11");
  EXPECT_EQ(session.screenText().find("NOT SHOWN"), std::string::npos);

  quitAndExpectTerminalBack(session);
}

INSTANTIATE_TEST_SUITE_P(Rows, DiskmonAtSize, ::testing::Values(25, 24),
                         [](const auto& info) { return "80x" + std::to_string(info.param); });

TEST_F(DiskmonTerminal, StartsInTheRootOfCWithoutC64) {
  fs::create_directory(home_ / "GAMES");
  writeContainer(home_ / "ONE.OVX", 0x81, 10, "ROOT FILE");
  std::ofstream(home_ / "NOTES.TXT") << "not listed";

  TmuxSession session({kDiskmon}, options(25));
  ASSERT_TRUE(session.waitForText(diskmon::text::kMenuControl)) << session.screenText();
  ASSERT_TRUE(session.waitStable());
  const std::string directoryRow = session.row(7);
  // The length is asserted first because on an empty row size() - 1 would wrap round and substr
  // would throw.
  ASSERT_GE(directoryRow.size(), 40u) << directoryRow;
  EXPECT_EQ(directoryRow.substr(directoryRow.size() - 1), "\\") << directoryRow;
  // The root has no parent, so no ".." stands ahead of the first entry.
  EXPECT_EQ(listName(session.row(2)), "GAMES");
  EXPECT_EQ(listName(session.row(3)), "ROOT FILE");
  EXPECT_EQ(listName(session.row(4)), "");
  EXPECT_EQ(session.screenText().find("NOTES"), std::string::npos);

  quitAndExpectTerminalBack(session);
}

TEST_F(DiskmonTerminal, StartsInTheDirectoryTheCommandLineNames) {
  fs::create_directories(home_ / "C64");
  fs::create_directories(home_ / "collections" / "Arcade Games");
  // With a C64 directory present as well, the test shows that the argument wins over the usual
  // starting place.
  writeContainer(home_ / "C64" / "HOME.OVX", 0x82, 10, "NOT THIS ONE");
  writeContainer(home_ / "collections" / "Arcade Games" / "PAC.OVX", 0x82, 10, "PACMAN");

  TmuxSession session({kDiskmon, (home_ / "collections" / "Arcade Games").string()}, options(25));
  ASSERT_TRUE(session.waitForText("PACMAN")) << session.screenText();
  ASSERT_TRUE(session.waitStable());
  // The directory line shows 8.3 names: "collections" is longer than eight characters and "Arcade
  // Games" also has a space, so each becomes six letters and ~1.
  EXPECT_NE(session.row(7).find("\\COLLEC~1\\ARCADE~1"), std::string::npos) << session.row(7);
  EXPECT_EQ(listName(session.row(2)), "..");
  EXPECT_EQ(listName(session.row(3)), "PACMAN");
  EXPECT_EQ(session.screenText().find("NOT THIS ONE"), std::string::npos);
  quitAndExpectTerminalBack(session);
}

// Runs diskmon with one argument, standard input and output not a terminal.
std::string runForOutput(const std::string& argument, int& status) {
  // The line goes to a shell as it stands, so the argument has to be a plain word such as --help.
  // Error output is merged in, so a stray message breaks the exact comparisons below.
  const std::string command = kDiskmon + " " + argument + " </dev/null 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  // When the pipe can't be opened status is left untouched, which is why callers set it to -1
  // beforehand.
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int raw = ::pclose(pipe);
  // pclose returns a wait status, not the exit code; a program ended by a signal is reported as
  // -1.
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

TEST(DiskmonCommandLine, HelpAndVersionPrintWithoutATerminal) {
  ASSERT_TRUE(fs::exists(kDiskmon)) << kDiskmon;
  for (const char* help : {"--help", "-h"}) {
    int status = -1;
    EXPECT_EQ(runForOutput(help, status), diskmon::text::kHelp);
    EXPECT_EQ(status, 0);
  }
  int status = -1;
  const std::string version = runForOutput("--version", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(version, std::string(diskmon::text::kTitle) + std::string(diskmon::text::kVersionSuite) + ORVEX_VERSION +
                         std::string(diskmon::text::kVersionEnd));
}

}  // namespace
