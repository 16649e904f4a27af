// The lister on a real terminal (tmux): the "/P" pause reads its key from the
// terminal without echo, and no byte of a listed name reaches the terminal as
// a control sequence or moves the cursor; C64 names read from images show as
// a C64 shows them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/container.h"
#include "tests/scratch_drive.h"
#include "tests/tmux_harness.h"

namespace {

namespace fs = std::filesystem;
using orvex::test::TmuxOptions;
using orvex::test::TmuxSession;

const std::string kOxlist = OXLIST_PROGRAM;
const std::string kOxconv = OXCONV_PROGRAM;
const std::string kPrompt = "Press any key to continue . . .";

using orvex::test::writeHostFile;

// Drive D: with D:\MANY (30 small files) and D:\ODD (a container whose
// extended name holds escape sequences and code page 437 graphics).
class OxlistTerminal : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    root = orvex::test::makeScratchDirectory("oxlist-tty");
    ASSERT_FALSE(root.empty());
    fs::create_directories(root / "home");
    fs::create_directories(root / "d" / "MANY");
    fs::create_directories(root / "d" / "ODD");
    for (int i = 0; i < 30; ++i) writeHostFile(root / "d" / "MANY" / ("F" + std::to_string(100 + i) + ".TXT"), "x");
    const container::Header header = container::buildHeader(0x0801, 10, "\x1b[2J\x1b[31mX\xc9\xcd\xbb");
    writeHostFile(root / "d" / "ODD" / "ODD.OVX", std::string(header.begin(), header.end()) + std::string(12, 'D'));
    fs::create_directories(root / "d" / "CTRL");
    const container::Header spoof = container::buildHeader(0x0801, 10, "\rSPOOF.OVX  9999");
    writeHostFile(root / "d" / "CTRL" / "A.OVX", std::string(spoof.begin(), spoof.end()) + std::string(12, 'D'));
  }

  // A disk made by cc1541 in D:\IMG: its name "TEST disk" (cc1541 writes
  // upper-case letters as the shifted ones, 0xC1-0xDA, which the C64's
  // power-on set shows as graphics), an entry "AB<CR>SPOOF" of one block.
  void makeDisk() {
    fs::create_directories(root / "d" / "IMG");
    writeHostFile(root / "d" / "IMG" / "p.prg", "\x01\x08xyz");
    const std::string command = "cd '" + (root / "d" / "IMG").string() +
                                "' && cc1541 -q -n 'TEST disk' -f 'ab#0dspoof' -w p.prg t.d64 >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  void TearDown() override { orvex::test::removeScratchDirectory(root); }

  TmuxOptions options() const {
    return TmuxOptions()
        .size(80, 25)
        .env("HOME", (root / "home").string())
        .env("ORVEX_DRIVES", "D=" + (root / "d").string())
        .env("TZ", "UTC")
        .directory((root / "home").string());
  }

  fs::path root;
};

TEST_F(OxlistTerminal, PauseKeysQuitOrGoOn) {
  struct KeyCase {
    std::string key;  // tmux key name
    bool quits;
  };
  const std::vector<KeyCase> cases = {{"q", true},      {"Q", true},      {"Escape", true}, {"C-c", true},
                                      {"Space", false}, {"Enter", false}, {"x", false}};
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.key);
    TmuxSession s({kOxlist, "D:\\MANY", "/P"}, options());
    ASSERT_TRUE(s.waitForText(kPrompt)) << s.screenText();
    std::vector<std::string> rows = s.screen();
    EXPECT_EQ(rows[0], " Volume in Drive D has no label");
    EXPECT_EQ(rows[23].substr(0, 8), "F117.TXT");  // 24 counted lines, each from column 1
    EXPECT_EQ(rows[24], kPrompt);
    s.sendKeys({c.key});
    if (c.quits) {
      ASSERT_TRUE(s.waitExit()) << s.screenText();
      EXPECT_EQ(s.exitStatus(), 0);
      EXPECT_EQ(s.screenText().find("BLOCKS"), std::string::npos) << s.screenText();
    } else {
      ASSERT_TRUE(s.waitForText("BLOCKS FREE.")) << s.screenText();
      ASSERT_TRUE(s.waitExit());
      EXPECT_EQ(s.exitStatus(), 0);
    }
    // No echo: the key pressed never shows beside the prompt.
    EXPECT_EQ(s.screenText().find(kPrompt + "x"), std::string::npos);
    EXPECT_TRUE(s.terminalRestored()) << s.restoreReport();
  }
}

TEST_F(OxlistTerminal, NameBytesShowAsGlyphsNeverAsControls) {
  TmuxSession s({kOxlist, "D:\\ODD"}, options());
  ASSERT_TRUE(s.waitExit()) << s.screenText();
  EXPECT_EQ(s.exitStatus(), 0);
  const std::vector<std::string> rows = s.screen();
  EXPECT_EQ(rows[0], " Volume in Drive D has no label") << s.screenText();  // the screen was not cleared
  const std::string text = s.screenText();
  EXPECT_NE(text.find("\"←[2J←[31mX╔═╗\""), std::string::npos) << text;
  EXPECT_EQ(s.screenWithAttributes().find("\x1b[31m"), std::string::npos);  // no red from the name
}

// A line end, carriage return or tab in a name is a glyph: the line keeps
// its columns and the next line starts where it should.
TEST_F(OxlistTerminal, ControlBytesOfNamesNeverMoveTheCursor) {
  TmuxSession s({kOxlist, "D:\\CTRL"}, options());
  ASSERT_TRUE(s.waitExit()) << s.screenText();
  EXPECT_EQ(s.exitStatus(), 0);
  const std::string text = s.screenText();
  EXPECT_NE(text.find("\"♪SPOOF.OVX  9999\""), std::string::npos) << text;
  bool found = false;
  for (const std::string& row : s.screen())
    if (row.starts_with("A.OVX")) found = row.find("♪SPOOF.OVX  9999") != std::string::npos;
  EXPECT_TRUE(found) << text;
}

// So do the lines of --to-image, which name each container's extended name.
TEST_F(OxlistTerminal, ControlBytesOfNamesPutIntoAnImageNeverMoveTheCursor) {
  TmuxSession s({kOxconv, "--to-image", "D:\\CTRL\\N.D64", "D:\\CTRL\\A.OVX"}, options());
  ASSERT_TRUE(s.waitExit()) << s.screenText();
  EXPECT_EQ(s.exitStatus(), 0);
  const std::vector<std::string> rows = s.screen();
  EXPECT_EQ(rows[0], "1    \"♪SPOOF.OVX  9999\" PRG  added") << s.screenText();
  EXPECT_EQ(rows[1], "663 blocks free.") << s.screenText();
}

TEST_F(OxlistTerminal, ReportsShowControlBytesOfPathsAsGlyphs) {
  TmuxOptions o = options();
  o.captureStderr = false;
  TmuxSession s({kOxconv, "D:\\CTRL\\MISS\tX.PRG", "D:\\CTRL\\OUT.OVX"}, o);
  ASSERT_TRUE(s.waitExit()) << s.screenText();
  EXPECT_EQ(s.exitStatus(), 1);
  EXPECT_NE(s.screenText().find("oxconv: File not found: D:\\CTRL\\MISS○X.PRG"), std::string::npos) << s.screenText();
}

TEST_F(OxlistTerminal, C64NamesShowAsTheC64ShowsThem) {
  makeDisk();
  // 0xD4 0xC5 0xD3 0xD4: shifted T, E, S, T, graphics in the power-on set.
  const std::string diskName = "\U0001FB70\U0001FB76♥\U0001FB70 DISK";
  {
    TmuxSession s({kOxlist, "--inside", "D:\\IMG\\T.D64"}, options());
    ASSERT_TRUE(s.waitExit()) << s.screenText();
    EXPECT_EQ(s.exitStatus(), 0);
    const std::vector<std::string> rows = s.screen();
    EXPECT_EQ(rows[0], "0 \"" + diskName + "       \" 00 2A") << s.screenText();
    EXPECT_EQ(rows[1], "1    \"AB♪SPOOF\"         PRG") << s.screenText();
    EXPECT_EQ(rows[2], "663 BLOCKS FREE.") << s.screenText();
  }
  {
    TmuxSession s({kOxconv, "--all-entries", "D:\\IMG\\T.D64", "D:\\IMG"}, options());
    ASSERT_TRUE(s.waitExit()) << s.screenText();
    EXPECT_EQ(s.exitStatus(), 0);
    EXPECT_EQ(s.screen()[0], "1    \"AB♪SPOOF\"         PRG  AB_SPOOF.OVX") << s.screenText();
  }
  EXPECT_TRUE(fs::exists(root / "d" / "IMG" / "AB_SPOOF.OVX"));  // the host name stays as it is made
}

}  // namespace
