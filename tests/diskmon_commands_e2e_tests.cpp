// The disk monitor's commands in a real terminal (tmux): rename, file type,
// DOS name, delete, tag all and delete tagged, entering and leaving a
// directory, and the listing export, each checked on the screen and on disk;
// among aliased names, after earlier deletions and changes made elsewhere.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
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
using Bytes = std::string;
using orvex::test::readHostFile;
using orvex::test::writeHostFile;

// ORVEX_BINARY_DIR has to be a string literal from the build. start() runs the monitor with "/" as
// working directory, so a relative path here would be looked up from there.
const std::string kDiskmon = std::string(ORVEX_BINARY_DIR) + "/diskmon/diskmon";

// A container of the given type holding `program` after the load address;
// the reserved header bytes are set so that a wider rewrite would show.
Bytes containerBytes(std::string_view name, unsigned char type, const Bytes& program = Bytes(300, 'D')) {
  // The call has to be qualified: plain lookup would stop at this function, which takes three
  // arguments and not four.
  Bytes bytes = orvex::test::containerBytes(name, type, static_cast<std::int32_t>(program.size()), program);
  // Each byte from 100 on holds the low eight bits of its own offset, so byte 100 is 100 and a
  // stray or shifted write differs in a whole-file compare.
  for (int k = 100; k < container::kHeaderSize; ++k) bytes[k] = static_cast<char>(k);
  return bytes;
}

// The characters of a terminal row, one per column (UTF-8 sequences kept whole).
std::vector<std::string> columns(const std::string& row) {
  std::vector<std::string> cells;
  // `at` moves by whole sequences, so it always stands on a lead byte as long as the row is valid
  // UTF-8.
  for (std::size_t at = 0; at < row.size();) {
    std::size_t length = 1;
    // Where char is signed, 0xE2 would be negative and fail the comparisons below; the cast keeps
    // it at 226.
    const auto lead = static_cast<unsigned char>(row[at]);
    // The lead byte tells the length of the sequence. The smiley E2 98 BA starts with 0xE2, at
    // least 0xE0 and below 0xF0, so its three bytes become one cell.
    if (lead >= 0xF0)
      length = 4;
    else if (lead >= 0xE0)
      length = 3;
    else if (lead >= 0xC0)
      length = 2;
    // substr stops at the end of the row, so a sequence cut off there gives a shorter cell and the
    // loop then ends.
    cells.push_back(row.substr(at, length));
    at += length;
  }
  return cells;
}

// Columns `first` to `last` (from 1) of a row, trailing blanks removed.
std::string cells(const std::string& row, int first, int last) {
  // One character is taken as one column, which holds for the glyphs of this screen; a
  // double-width character would shift what follows it.
  const std::vector<std::string> all = columns(row);
  std::string text;
  // Columns beyond the end of the row read as blanks, so a row captured without its trailing
  // blanks needs no special case. `first` must be at least 1, because column 1 is element 0.
  for (int column = first; column <= last; ++column)
    text += column <= static_cast<int>(all.size()) ? all[column - 1] : " ";
  // For a text of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
  // is erased and an empty field compares equal to "".
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Sixteen columns, the full width of the extended name; a row without an entry gives "".
std::string listName(const std::string& row) { return cells(row, 12, 27); }
// Three letters of the type and then the lock mark: 0xC2 shows as "PRG<", while an unlocked entry
// loses its blank fourth column and gives "PRG".
std::string listType(const std::string& row) { return cells(row, 30, 33); }
// "X" for a tagged entry, "" for the blank of an untagged one.
std::string listTag(const std::string& row) { return cells(row, 3, 3); }

// A test writes its files into c64() first and then calls start(), because the monitor lists what
// it finds when it starts. Changes made on disk afterwards do not reach the list, which several
// tests depend on.
class DiskmonCommandsTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from this function only. gtest then leaves out the test body, but a
    // derived SetUp goes on unless it asks IsSkipped() itself.
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux not installed";
    ASSERT_TRUE(fs::exists(kDiskmon)) << kDiskmon;
    home_ = orvex::test::makeScratchDirectory("diskmon-commands-e2e");
    ASSERT_FALSE(home_.empty());
    fs::create_directory(c64());
  }
  void TearDown() override {
    // The session goes before the directory, so that no monitor is still running in the tree being
    // removed. On a test that started none, reset() does nothing.
    session_.reset();
    orvex::test::removeScratchDirectory(home_);
  }

  fs::path c64() const { return home_ / "C64"; }

  TmuxSession& start() {
    TmuxOptions options;
    // The working directory is outside the scratch tree, so the monitor has to find its start
    // directory through the environment.
    options.workingDirectory = "/";
    // With HOME on the scratch directory, home_ is the root of the drive the monitor shows:
    // home_/C64/GAME.OVX appears as \C64\GAME.OVX. ORVEX_DRIVES is set as well, so the tests do
    // not depend on the value in the calling shell.
    options.environment = {{"HOME", home_.string()}, {"ORVEX_DRIVES", ""}};
    session_ = std::make_unique<TmuxSession>(std::vector<std::string>{kDiskmon}, options);
    // EXPECT and not ASSERT, because a gtest ASSERT can only return from a void function and this
    // one returns the session.
    EXPECT_TRUE(session_->waitForText(diskmon::text::kMenuControl)) << session_->screenText();
    // The menu text may be on the screen before the list is complete. Tests read rows directly
    // after start(), so the picture has to settle first.
    EXPECT_TRUE(session_->waitStable());
    return *session_;
  }

  // Waits until list row `row` (screen row) satisfies the test.
  bool waitForRow(int row, const std::function<bool(const std::string&)>& test) {
    // Screen rows count from 1 and the vector from 0, so row 3, the first entry after "..", is
    // rows[2].
    return session_->waitUntil([&](const std::vector<std::string>& rows) { return test(rows[row - 1]); });
  }

  void quit() {
    // "ESC" ends the program only from the main screen; inside a dialog it would just close the
    // dialog. Tests therefore wait for their dialog to go before they call quit().
    session_->sendKeys({"Escape"});
    // The exit status and the state of the terminal can be judged only after the process has
    // ended. A failure here returns from quit(), not from the test that called it.
    ASSERT_TRUE(session_->waitExit()) << session_->screenText();
    EXPECT_EQ(session_->exitStatus(), 0) << session_->stderrText();
    EXPECT_TRUE(session_->terminalRestored()) << session_->restoreReport();
  }

  fs::path home_;
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(DiskmonCommandsTerminal, RenameRewritesTheExtendedName) {
  const Bytes original = containerBytes("OLD NAME", 0x82);
  writeHostFile(c64() / "GAME.OVX", original);
  TmuxSession& s = start();
  // Row 2 holds "..", so the single container is on row 3.
  ASSERT_EQ(listName(s.row(3)), "OLD NAME");
  // The cursor starts on "..", on which rename does nothing; one step down reaches the container.
  s.sendKeys({"Down"});
  s.sendText("r");
  ASSERT_TRUE(s.waitForText(diskmon::text::kRenameLabel)) << s.screenText();
  EXPECT_EQ(cells(s.row(9), 37, 42), diskmon::text::kRenameTitle);
  s.sendText("new name");
  // Typed in lower case and awaited in capitals: the field converts while typing, before anything
  // is stored.
  ASSERT_TRUE(s.waitForText("NEW NAME")) << s.screenText();
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitForNoText(diskmon::text::kRenameLabel)) << s.screenText();
  // The dialog closing does not prove that the list was repainted, so the row is awaited
  // separately, and the file is read after that.
  ASSERT_TRUE(waitForRow(3, [](const std::string& row) { return listName(row) == "NEW NAME"; })) << s.screenText();
  Bytes expected = original;
  // The length 16 is needed: without it the string would end at the first zero byte and replace()
  // would shorten the file by eight bytes.
  expected.replace(container::kNameOffset, 16, Bytes("NEW NAME\0\0\0\0\0\0\0\0", 16));
  EXPECT_EQ(readHostFile(c64() / "GAME.OVX"), expected);
  quit();
}

TEST_F(DiskmonCommandsTerminal, FileTypeStepsAndWritesOneByte) {
  // 0xC2 is type 2 (PRG) with the bits 0x80 and 0x40, the latter shown as the lock mark "<".
  const Bytes original = containerBytes("GAME", 0xC2);
  writeHostFile(c64() / "GAME.OVX", original);
  TmuxSession& s = start();
  ASSERT_EQ(listType(s.row(3)), "PRG<");
  s.sendKeys({"Down"});
  s.sendText("f");
  ASSERT_TRUE(s.waitForText(diskmon::text::kFileTypeLabel)) << s.screenText();
  // The dialog opens on the type the entry has now, so the steps below count from PRG.
  EXPECT_EQ(cells(s.row(12), 43, 45), "PRG");
  s.sendKeys({"Space"});
  // rows[11] is screen row 12. Space and the right arrow both step forward, from PRG to USR and
  // then to REL; waiting after each key shows the two steps separately.
  ASSERT_TRUE(s.waitUntil([](const auto& rows) { return cells(rows[11], 43, 45) == "USR"; })) << s.screenText();
  s.sendKeys({"Right"});
  ASSERT_TRUE(s.waitUntil([](const auto& rows) { return cells(rows[11], 43, 45) == "REL"; })) << s.screenText();
  s.sendKeys({"Enter"});
  // "REL" without "<": the lock mark is gone from the list as well as from the byte.
  ASSERT_TRUE(waitForRow(3, [](const std::string& row) { return listType(row) == "REL"; })) << s.screenText();
  Bytes expected = original;
  // Two steps from type 2 give type 4, written with 0x80 alone: 0xC2 becomes 0x84, so accepting a
  // type also drops the lock bit 0x40.
  expected[container::kTypeOffset] = static_cast<char>(0x84);
  EXPECT_EQ(readHostFile(c64() / "GAME.OVX"), expected);
  quit();
}

TEST_F(DiskmonCommandsTerminal, DosNameShowsTheAliasUntilAnyKey) {
  writeHostFile(c64() / "A Long Name.ovx", containerBytes("LONG", 0x82));
  TmuxSession& s = start();
  s.sendKeys({"Down"});
  s.sendText("n");
  ASSERT_TRUE(s.waitForText(diskmon::text::kDosNameLabel)) << s.screenText();
  // The label can be drawn before the name below it, so the screen has to settle before a fixed
  // position is read.
  ASSERT_TRUE(s.waitStable());
  // The alias is made from the host name: blanks dropped, capitals, the first six characters, then
  // "~1" and the extension.
  EXPECT_EQ(cells(s.row(12), 42, 53), "ALONGN~1.OVX") << s.screenText();
  EXPECT_EQ(cells(s.row(15), 37, 42), "< Ok >");
  // An arrow key closes the dialog and is taken whole: the cursor stays.
  s.sendKeys({"Up"});
  ASSERT_TRUE(s.waitForNoText(diskmon::text::kDosNameLabel)) << s.screenText();
  // The same dialog coming up again proves that the cursor stayed. Had "UP" reached the list, the
  // cursor would be on "..", where this command shows nothing.
  s.sendText("n");
  ASSERT_TRUE(s.waitForText("ALONGN~1.OVX")) << s.screenText();
  s.sendText("x");
  ASSERT_TRUE(s.waitForNoText(diskmon::text::kDosNameLabel)) << s.screenText();
  quit();
}

TEST_F(DiskmonCommandsTerminal, DeleteRemovesTheFileAndItsLine) {
  writeHostFile(c64() / "A.OVX", containerBytes("FIRST", 0x82));
  writeHostFile(c64() / "B.OVX", containerBytes("SECOND", 0x82));
  TmuxSession& s = start();
  s.sendKeys({"Down"});
  s.sendText("d");
  // The first entry has to leave and the second move up from row 4 to row 3; the disk is checked
  // only after the screen shows this.
  ASSERT_TRUE(waitForRow(3, [](const std::string& row) { return listName(row) == "SECOND"; })) << s.screenText();
  ASSERT_TRUE(s.waitStable());
  EXPECT_EQ(listName(s.row(4)), "");
  EXPECT_FALSE(fs::exists(c64() / "A.OVX"));
  EXPECT_TRUE(fs::exists(c64() / "B.OVX"));
  quit();
}

TEST_F(DiskmonCommandsTerminal, TagAllThenDeleteTaggedLeavesTheParent) {
  fs::create_directory(c64() / "SUB");
  // The listing is sorted by name, so the rows are ".." on 2, the containers on 3 to 5 and SUB on
  // 6. Each container carries its file name as its extended name.
  for (const char* name : {"A.OVX", "B.OVX", "C.OVX"}) writeHostFile(c64() / name, containerBytes(name, 0x81));
  TmuxSession& s = start();
  s.sendKeys({"C-t"});
  ASSERT_TRUE(waitForRow(3, [](const std::string& row) { return listTag(row) == "X"; })) << s.screenText();
  ASSERT_TRUE(s.waitStable());
  EXPECT_EQ(listTag(s.row(2)), "") << "\"..\" is never tagged";
  EXPECT_EQ(listTag(s.row(5)), "X");
  EXPECT_EQ(listTag(s.row(6)), "") << "a directory is never tagged";
  s.sendKeys({"C-d"});
  // With three entries gone, SUB moves from row 6 to row 3.
  ASSERT_TRUE(waitForRow(3, [](const std::string& row) { return listName(row) == "SUB"; })) << s.screenText();
  ASSERT_TRUE(s.waitStable());
  EXPECT_EQ(listName(s.row(2)), "..");
  EXPECT_EQ(listName(s.row(4)), "");
  std::vector<std::string> left;
  // directory_iterator leaves out "." and "..", so on the host side SUB is all that may remain.
  for (const auto& item : fs::directory_iterator(c64())) left.push_back(item.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"SUB"});
  quit();
}

TEST_F(DiskmonCommandsTerminal, EntersAndLeavesADirectory) {
  fs::create_directory(c64() / "GAMES");
  writeHostFile(c64() / "GAMES" / "G.OVX", containerBytes("INSIDE", 0x82));
  TmuxSession& s = start();
  ASSERT_EQ(listName(s.row(3)), "GAMES");
  // GAMES is the single entry below "..", so one step down selects it.
  s.sendKeys({"Down", "Enter"});
  ASSERT_TRUE(s.waitForText("\\C64\\GAMES")) << s.screenText();
  ASSERT_TRUE(waitForRow(3, [](const std::string& row) { return listName(row) == "INSIDE"; })) << s.screenText();
  // Inside GAMES the cursor is still on the second entry, so one step up is needed to reach "..".
  s.sendKeys({"Up", "Enter"});
  // "\C64" is also part of "\C64\GAMES", so waiting for the shorter text would succeed before the
  // directory changed; the longer text has to disappear.
  ASSERT_TRUE(s.waitForNoText("\\C64\\GAMES")) << s.screenText();
  ASSERT_TRUE(waitForRow(3, [](const std::string& row) { return listName(row) == "GAMES"; })) << s.screenText();
  EXPECT_NE(s.row(7).find("\\C64"), std::string::npos);
  quit();
}

TEST_F(DiskmonCommandsTerminal, ExportWritesTheListing) {
  // Line 10: PRINT "HI"; line 20: PRINT "<red>A"; line 30: A=1.
  const Bytes program(
      "\x0E\x08\x0A\x00\x99\x20\x22\x48\x49\x22\x00"
      "\x19\x08\x14\x00\x99\x20\x22\x1C\x41\x22\x00"
      "\x20\x08\x1E\x00\x41\xB2\x31\x00\x00\x00",
      32);
  const Bytes game = containerBytes("GAME", 0x82, program);
  writeHostFile(c64() / "GAME.OVX", game);
  // The old file is far longer than the new listing, so a file that was overwritten but not cut to
  // length would fail the compare.
  writeHostFile(c64() / "OUT.LST", Bytes(5000, 'x'));  // replaced
  TmuxSession& s = start();
  s.sendKeys({"Down"});
  s.sendText("e");
  ASSERT_TRUE(s.waitForText(diskmon::text::kExportLabel)) << s.screenText();
  EXPECT_EQ(cells(s.row(9), 33, 46), diskmon::text::kExportTitle);
  s.sendText("out.lst");
  ASSERT_TRUE(s.waitForText("OUT.LST")) << s.screenText();
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitForNoText(diskmon::text::kExportLabel)) << s.screenText();
  ASSERT_TRUE(s.waitStable());
  // The progress window must be gone as well, not just the name dialog awaited above.
  EXPECT_EQ(s.screenText().find(diskmon::text::kProgressTitle), std::string::npos);
  EXPECT_EQ(readHostFile(c64() / "OUT.LST"),
            " 10  PRINT  \"HI\"\r\n"
            " 20  PRINT  \"\";:COLOR 4:fore=4:PRINT \"A\"\r\n"
            " 30 a = 1\r\n");
  // Exporting reads the container and must leave its bytes as they were.
  EXPECT_EQ(readHostFile(c64() / "GAME.OVX"), game);
  quit();
}

TEST_F(DiskmonCommandsTerminal, ControlBytesInNamesShowAsGlyphs) {
  // Eight bytes: A, 0x01, 0x1B, "[2J", 0x07 and Z. Sent to the terminal as they are, 0x1B and
  // "[2J" would clear the screen and 0x07 would ring the bell.
  writeHostFile(c64() / "CTRL.OVX", containerBytes(Bytes("A\x01\x1B[2J\x07Z", 8), 0x82));
  TmuxSession& s = start();
  // Smiley, left arrow, "[2J", bullet: glyphs, never a terminal control.
  EXPECT_EQ(listName(s.row(3)), "A\xE2\x98\xBA\xE2\x86\x90[2J\xE2\x80\xA2Z") << s.screenText();
  // ".." is still on row 2, so the name did not clear the rows painted before it.
  EXPECT_NE(s.row(2).find(".."), std::string::npos);
  quit();
}

// Deletes `path` and writes `bytes` under its name until the new file gets
// the freed inode number (at most 1,000 tries); false when it never does.
bool rewriteUnderTheSameInodeNumber(const fs::path& path, const Bytes& bytes) {
  struct stat listed {};
  if (::stat(path.c_str(), &listed) != 0) return false;
  for (int tries = 0; tries < 1000; ++tries) {
    fs::remove(path);
    writeHostFile(path, bytes);
    struct stat now {};
    if (::stat(path.c_str(), &now) == 0 && now.st_ino == listed.st_ino && now.st_dev == listed.st_dev) return true;
  }
  return false;
}

// The box a command shows when another program changed its file: open
// (waited for), then closed by one key, the monitor still running.
void closeChangedBox(TmuxSession& s, const std::string& firstLine) {
  ASSERT_TRUE(s.waitForText(firstLine)) << s.screenText();
  ASSERT_TRUE(s.waitForText("< Ok >")) << s.screenText();
  s.sendKeys({"Up"});  // any key, an extended one taken whole
  ASSERT_TRUE(s.waitForNoText(firstLine)) << s.screenText();
  EXPECT_FALSE(s.exited()) << s.stderrText();
}

// What another program does to GAME.OVX while the monitor shows it, and
// what the monitor is told to do to it then.
struct OutsideChange {
  const char* what;
  std::vector<std::string> keys;                   // on GAME.OVX
  std::function<bool(const fs::path&)> meanwhile;  // false: could not be done here
  bool stillListed;                                // GAME.OVX is a container afterwards
};

// Another program changed the file under the cursor: the command shows it in
// a box and changes nothing; the monitor reads the directory again and goes
// on at the same place. False when the change could not be made.
class ChangedUnderTheCursor : public DiskmonCommandsTerminal {
 protected:
  bool run(const OutsideChange& k) {
    TearDown();
    SetUp();
    const Bytes first = containerBytes("FIRST", 0x82), last = containerBytes("LAST", 0x82);
    writeHostFile(c64() / "A.OVX", first);
    writeHostFile(c64() / "GAME.OVX", containerBytes("GAME", 0x82));
    writeHostFile(c64() / "Z.OVX", last);
    TmuxSession& s = start();
    s.sendKeys({"Down", "Down"});
    EXPECT_TRUE(s.waitStable());
    if (!k.meanwhile(c64() / "GAME.OVX")) return false;
    const Bytes game = fs::exists(c64() / "GAME.OVX") ? readHostFile(c64() / "GAME.OVX") : Bytes();
    for (const std::string& key : k.keys) {
      if (key == "Enter")
        s.sendKeys({key});
      else
        s.sendText(key);
    }
    closeChangedBox(s, std::string(diskmon::text::kChangedOne) + "GAME.OVX");
    EXPECT_TRUE(waitForRow(4, [&](const std::string& row) {
      return listName(row) == (k.stillListed ? "OTHER" : "LAST");
    })) << s.screenText();
    EXPECT_EQ(fs::exists(c64() / "GAME.OVX") ? readHostFile(c64() / "GAME.OVX") : Bytes(), game);
    EXPECT_EQ(readHostFile(c64() / "A.OVX"), first);
    EXPECT_EQ(readHostFile(c64() / "Z.OVX"), last);
    // The cursor stayed on the third entry: a tag lands there.
    s.sendText("t");
    EXPECT_TRUE(waitForRow(4, [](const std::string& row) { return listTag(row) == "X"; })) << s.screenText();
    EXPECT_EQ(listTag(s.row(3)), "");
    quit();
    return true;
  }
};

TEST_F(ChangedUnderTheCursor, RemovedRewrittenOrTruncated) {
  const std::vector<OutsideChange> cases = {
      {"delete, removed", {"d"}, [](const fs::path& game) { return fs::remove(game); }, false},
      {"rename, rewritten in place with text",
       {"r", "x", "Enter"},
       [](const fs::path& game) {
         writeHostFile(game, "plain text file, not a container, written in place");
         return true;
       },
       false},
      {"file type, truncated",
       {"f", "Enter"},
       [](const fs::path& game) {
         fs::resize_file(game, 0);
         return true;
       },
       false},
  };
  for (const OutsideChange& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_TRUE(run(k));
  }
}

// A new file written under the name gets the freed inode number (ext4 mostly
// gives it); other programs making files at the same time may take it first,
// so each case has a few tries.
TEST_F(ChangedUnderTheCursor, ANewFileUnderTheFreedInodeNumber) {
  const Bytes other = containerBytes("OTHER", 0x81);
  const auto rewrite = [&](const fs::path& game) { return rewriteUnderTheSameInodeNumber(game, other); };
  const std::vector<OutsideChange> cases = {
      {"delete", {"d"}, rewrite, true},
      {"rename", {"r", "x", "Enter"}, rewrite, true},
  };
  std::string notRun;
  for (const OutsideChange& k : cases) {
    SCOPED_TRACE(k.what);
    bool done = false;
    for (int attempt = 0; attempt < 5 && !done; ++attempt) done = run(k);
    if (!done) notRun += std::string(" ") + k.what;
  }
  if (!notRun.empty()) GTEST_SKIP() << "the file system handed out no inode number again for:" << notRun;
}

// "^D" over ten tagged files of which another program removed the fifth:
// the other nine are deleted, the box names the fifth, the monitor goes on.
TEST_F(DiskmonCommandsTerminal, TaggedDeleteDeletesEveryOtherTaggedFile) {
  for (int k = 1; k <= 10; ++k)
    writeHostFile(c64() / ("F" + std::to_string(100 + k) + ".OVX"), containerBytes("G" + std::to_string(k), 0x82));
  writeHostFile(c64() / "KEEP.OVX", containerBytes("KEEP", 0x82));
  TmuxSession& s = start();
  s.sendKeys({"C-t"});
  ASSERT_TRUE(waitForRow(12, [](const std::string& row) { return listTag(row) == "X"; })) << s.screenText();
  for (int k = 0; k < 11; ++k) s.sendKeys({"Down"});
  s.sendText("u");  // KEEP stays
  ASSERT_TRUE(waitForRow(13, [](const std::string& row) { return listTag(row).empty(); })) << s.screenText();
  ASSERT_TRUE(s.waitStable());
  fs::remove(c64() / "F105.OVX");
  s.sendKeys({"C-d"});
  closeChangedBox(s, std::string(diskmon::text::kChangedOne) + "F105.OVX");
  ASSERT_TRUE(waitForRow(3, [](const std::string& row) { return listName(row) == "KEEP"; })) << s.screenText();
  ASSERT_TRUE(s.waitStable());
  EXPECT_EQ(listName(s.row(4)), "");
  std::vector<std::string> left;
  for (const auto& item : fs::directory_iterator(c64())) left.push_back(item.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"KEEP.OVX"});
  // The cursor, on entry 12 before, is on the last entry of the shorter list.
  s.sendText("t");
  ASSERT_TRUE(waitForRow(3, [](const std::string& row) { return listTag(row) == "X"; })) << s.screenText();
  quit();
}

}  // namespace

// ------------------------------------------- aliased names and outside changes ---

// Containers with long host names, shown by their extended names and known
// to DOS by aliases of one family: "Long Game A.ovx" is GAME A, LONGGA~1.OVX.
class AliasedGames : public DiskmonCommandsTerminal {
 protected:
  void SetUp() override {
    DiskmonCommandsTerminal::SetUp();
    // Without this check a skip in the base class would let the loop write its files although no
    // scratch directory exists.
    if (IsSkipped()) return;
    // Aliases are numbered in the order of the host names: A is LONGGA~1.OVX, B is ~2, and so on
    // to E with ~5.
    for (const char letter : std::string("ABCDE")) {
      const Bytes bytes = containerBytes(std::string("GAME ") + letter, 0x82);
      writeHostFile(game(letter), bytes);
      originals_[letter] = bytes;
    }
  }

  fs::path game(char letter) const { return c64() / (std::string("Long Game ") + letter + ".ovx"); }

  // The games still on disk, by letter.
  std::string gamesOnDisk() const {
    std::string letters;
    // '0' is included for the file one test adds from outside. The letters come out in this fixed
    // order, so a result such as "0ADE" can be compared as a string.
    for (const char letter : std::string("0ABCDE"))
      if (fs::exists(game(letter))) letters += letter;
    return letters;
  }

  // The names the list shows from row 3 on (row 2 is "..").
  std::vector<std::string> shownNames() {
    std::vector<std::string> names;
    // The list has twenty rows, 2 to 21. The first blank name ends the result, so a container with
    // an empty name would hide those after it.
    for (int row = 3; row <= 21; ++row) {
      const std::string name = listName(session_->row(row));
      if (name.empty()) break;
      names.push_back(name);
    }
    return names;
  }

  bool waitForNames(const std::vector<std::string>& names) {
    // The rows passed in are ignored, because shownNames() reads the session itself; waitUntil
    // serves here to repeat the check.
    return session_->waitUntil([&](const std::vector<std::string>&) { return shownNames() == names; });
  }

  // The cursor on list row `row` (screen row), from entry 1.
  void moveTo(int row) {
    // Right only while the cursor is on row 2, as after start(): moveTo(3) sends one "DOWN" and
    // moveTo(5) three.
    for (int r = 2; r < row; ++r) session_->sendKeys({"Down"});
  }

  // The bytes each game was written with, by letter; a repeated SetUp() replaces them all.
  std::map<char, Bytes> originals_;
};

TEST_F(AliasedGames, CommandsAfterAnEarlierDeletionActOnTheEntryShown) {
  // GAME B keeps the alias ~2 after GAME A (~1) is gone. If the directory were numbered afresh, B
  // would be ~1 and C ~2, and a command on the shown B would reach C's file.
  struct Case {
    const char* what;
    std::vector<std::string> keys;                         // on GAME B, once GAME A is deleted
    std::function<void(std::map<char, Bytes>&)> expected;  // the files' bytes afterwards
  };
  const std::vector<Case> cases = {
      {"delete", {"d"}, [](std::map<char, Bytes>& games) { games.erase('B'); }},
      {"rename",
       {"r", "NEW B", "Enter"},
       [](std::map<char, Bytes>& games) {
         games['B'].replace(container::kNameOffset, 16, Bytes("NEW B\0\0\0\0\0\0\0\0\0\0\0", 16));
       }},
      {"file type",
       {"f", "Space", "Enter"},
       [](std::map<char, Bytes>& games) { games['B'][container::kTypeOffset] = static_cast<char>(0x83); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case needs all five games again, so the fixture is taken down and set up by hand;
    // gtest's own TearDown() then covers the last case.
    TearDown();
    SetUp();
    TmuxSession& s = start();
    ASSERT_TRUE(waitForNames({"GAME A", "GAME B", "GAME C", "GAME D", "GAME E"})) << s.screenText();
    moveTo(3);
    s.sendText("d");
    ASSERT_TRUE(waitForNames({"GAME B", "GAME C", "GAME D", "GAME E"})) << s.screenText();
    for (const std::string& key : k.keys) {
      // "Enter" and "Space" are key names to tmux; sent as text they would be typed letter by
      // letter. The other strings are characters to type.
      if (key == "Enter" || key == "Space")
        s.sendKeys({key});
      else
        s.sendText(key);
    }
    // Both labels are awaited because the loop does not know which dialog the case opened; after a
    // delete both waits succeed at once.
    ASSERT_TRUE(s.waitForNoText(diskmon::text::kRenameLabel)) << s.screenText();
    ASSERT_TRUE(s.waitForNoText(diskmon::text::kFileTypeLabel)) << s.screenText();
    ASSERT_TRUE(s.waitStable());
    std::map<char, Bytes> expected = originals_;
    expected.erase('A');
    k.expected(expected);
    // All five letters are looked at, so a command that reached a neighbour's file fails here,
    // whether it changed or deleted that file.
    for (const char letter : std::string("ABCDE")) {
      SCOPED_TRACE(letter);
      if (expected.contains(letter))
        EXPECT_EQ(readHostFile(game(letter)), expected[letter]);
      else
        EXPECT_FALSE(fs::exists(game(letter)));
    }
    // After the deletion of A, row 3 holds GAME B; deleting that too moves GAME C there. Comparing
    // with std::string compares the characters, not two pointers.
    EXPECT_EQ(listName(s.row(3)), k.what == std::string("delete")   ? "GAME C"
                                  : k.what == std::string("rename") ? "NEW B"
                                                                    : "GAME B")
        << s.screenText();
    quit();
  }
}

TEST_F(AliasedGames, TaggedDeleteAfterAnEarlierDeletionDeletesTheTaggedFiles) {
  TmuxSession& s = start();
  ASSERT_TRUE(waitForNames({"GAME A", "GAME B", "GAME C", "GAME D", "GAME E"})) << s.screenText();
  moveTo(3);
  s.sendText("d");
  ASSERT_TRUE(waitForNames({"GAME B", "GAME C", "GAME D", "GAME E"})) << s.screenText();
  // Tag GAME B and GAME D.
  s.sendText("t");
  // "T" has already moved the cursor from GAME B to GAME C, so a single further step reaches GAME
  // D on row 5.
  s.sendKeys({"Down"});
  s.sendText("t");
  ASSERT_TRUE(waitForRow(5, [](const std::string& row) { return listTag(row) == "X"; })) << s.screenText();
  s.sendKeys({"C-d"});
  ASSERT_TRUE(waitForNames({"GAME C", "GAME E"})) << s.screenText();
  // The letters on disk must match the list. With aliases numbered afresh after the deletion of A,
  // the tags on ~2 and ~4 would have hit C and E.
  EXPECT_EQ(gamesOnDisk(), "CE");
  EXPECT_EQ(readHostFile(game('C')), originals_['C']);
  quit();
}

TEST_F(AliasedGames, FilesMadeAndDeletedElsewhereLeaveTheShownEntriesTheirFiles) {
  TmuxSession& s = start();
  ASSERT_TRUE(waitForNames({"GAME A", "GAME B", "GAME C", "GAME D", "GAME E"})) << s.screenText();
  // Meanwhile another program makes a name that sorts before all of them,
  // and deletes GAME B.
  writeHostFile(game('0'), containerBytes("GAME 0", 0x82));
  fs::remove(game('B'));
  moveTo(5);  // GAME C
  s.sendText("d");
  ASSERT_TRUE(waitForNames({"GAME A", "GAME B", "GAME D", "GAME E"})) << s.screenText();
  ASSERT_TRUE(s.waitStable());
  EXPECT_EQ(gamesOnDisk(), "0ADE");
  // GAME D now on that row: renamed, and only it.
  s.sendText("r");
  ASSERT_TRUE(s.waitForText(diskmon::text::kRenameLabel)) << s.screenText();
  s.sendText("NEW D");
  s.sendKeys({"Enter"});
  ASSERT_TRUE(waitForNames({"GAME A", "GAME B", "NEW D", "GAME E"})) << s.screenText();
  EXPECT_EQ(readHostFile(game('A')), originals_['A']);
  EXPECT_EQ(readHostFile(game('E')), originals_['E']);
  EXPECT_EQ(container::readName(reinterpret_cast<const unsigned char*>(readHostFile(game('D')).data()) +
                                container::kNameOffset),
            "NEW D");
  // The entry of the file deleted elsewhere names no file any more.
  const Bytes zero = readHostFile(game('0'));
  s.sendKeys({"Up"});
  s.sendText("d");
  closeChangedBox(s, std::string(diskmon::text::kChangedOne) + "LONGGA~2.OVX");
  EXPECT_EQ(gamesOnDisk(), "0ADE");
  EXPECT_EQ(readHostFile(game('0')), zero);
  // Read again: the game made elsewhere is listed now.
  ASSERT_TRUE(waitForNames({"GAME 0", "GAME A", "NEW D", "GAME E"})) << s.screenText();
  quit();
}

TEST_F(AliasedGames, AFileReplacedElsewhereIsNotChanged) {
  TmuxSession& s = start();
  ASSERT_TRUE(waitForNames({"GAME A", "GAME B", "GAME C", "GAME D", "GAME E"})) << s.screenText();
  // Another program writes a new GAME C over the old one (a new file, as converters do).
  const Bytes replacement = containerBytes("OTHER C", 0x81);
  writeHostFile(c64() / "replacement.tmp", replacement);
  fs::rename(c64() / "replacement.tmp", game('C'));
  moveTo(5);
  s.sendText("f");
  ASSERT_TRUE(s.waitForText(diskmon::text::kFileTypeLabel)) << s.screenText();
  s.sendKeys({"Enter"});
  closeChangedBox(s, std::string(diskmon::text::kChangedOne) + "LONGGA~3.OVX");
  EXPECT_EQ(readHostFile(game('C')), replacement);
  EXPECT_EQ(gamesOnDisk(), "ABCDE");
  ASSERT_TRUE(waitForNames({"GAME A", "GAME B", "OTHER C", "GAME D", "GAME E"})) << s.screenText();
  quit();
}

TEST_F(AliasedGames, AListingNamedIntoTheFamilyTakesNoAliasOfAGame) {
  // A one-line program, so that the listing is short.
  const Bytes program("\x0E\x08\x0A\x00\x99\x20\x22\x48\x49\x22\x00\x00\x00", 13);
  const Bytes a = containerBytes("GAME A", 0x82, program);
  // GAME A is replaced before the start, so originals_ no longer holds its bytes and the compare
  // further down uses `a`.
  writeHostFile(game('A'), a);
  TmuxSession& s = start();
  ASSERT_TRUE(waitForNames({"GAME A", "GAME B", "GAME C", "GAME D", "GAME E"})) << s.screenText();
  moveTo(3);
  s.sendText("e");
  ASSERT_TRUE(s.waitForText(diskmon::text::kExportLabel)) << s.screenText();
  // Its host name sorts before every game: read afresh, it would take ~1.
  s.sendText("LONG GAME.LST");
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitForNoText(diskmon::text::kExportLabel)) << s.screenText();
  ASSERT_TRUE(s.waitStable());
  // On the host the listing has the long name as typed, blank included, not a shortened one.
  const Bytes listing = readHostFile(c64() / "LONG GAME.LST");
  EXPECT_EQ(listing, " 10  PRINT  \"HI\"\r\n");
  // Rename GAME B: its file, not the listing, not GAME A.
  s.sendKeys({"Down"});
  // The cursor is now on GAME B, listed as ~2; the new listing in the same directory must not
  // change which file that alias reaches.
  s.sendText("r");
  ASSERT_TRUE(s.waitForText(diskmon::text::kRenameLabel)) << s.screenText();
  s.sendText("NEW B");
  s.sendKeys({"Enter"});
  ASSERT_TRUE(waitForNames({"GAME A", "NEW B", "GAME C", "GAME D", "GAME E"})) << s.screenText();
  EXPECT_EQ(readHostFile(c64() / "LONG GAME.LST"), listing);
  EXPECT_EQ(readHostFile(game('A')), a);
  EXPECT_EQ(container::readName(reinterpret_cast<const unsigned char*>(readHostFile(game('B')).data()) +
                                container::kNameOffset),
            "NEW B");
  quit();
}

TEST_F(DiskmonCommandsTerminal, TwoThousandLongNamesTaggedAndDeletedLeaveWhatTheScreenShows) {
  for (int k = 0; k < 2000; ++k) {
    // Counting from 10000 gives every number five digits, so the order by name is the order of
    // creation and G10000 comes first.
    const std::string number = std::to_string(10000 + k);
    writeHostFile(c64() / ("Long Game " + number + ".ovx"), containerBytes("G" + number, 0x82));
  }
  TmuxSession& s = start();
  ASSERT_TRUE(waitForRow(3, [](const std::string& row) { return listName(row) == "G10000"; })) << s.screenText();
  s.sendKeys({"C-t"});
  ASSERT_TRUE(waitForRow(3, [](const std::string& row) { return listTag(row) == "X"; })) << s.screenText();
  s.sendKeys({"C-d"});
  // The list counts as empty when ".." is on row 2 and row 3 is blank. This wait has its own,
  // longer limit because two thousand files have to be deleted first.
  ASSERT_TRUE(session_->waitUntil(
      [](const std::vector<std::string>& rows) { return listName(rows[1]) == ".." && listName(rows[2]).empty(); },
      30000))
      << s.screenText();
  ASSERT_TRUE(s.waitStable());
  // An emptied screen is not enough: a deletion that missed its file would leave that file here.
  EXPECT_TRUE(fs::is_empty(c64()));
  quit();
}
