// The disk monitor's list commands (tag, delete, enter directories) and its
// entry dialogs (rename, file type, DOS name), driven through the command
// loop with scripted keys on a scratch drive C:.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/container.h"
#include "diskmon/commands.h"
#include "diskmon/dialogs.h"
#include "diskmon/export.h"
#include "diskmon/filetable.h"
#include "diskmon/listview.h"
#include "diskmon/monitor.h"
#include "diskmon/state.h"
#include "diskmon/texts.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"
#include "platform/program/program.h"
#include "platform/screen/console.h"
#include "platform/screen/console_testing.h"
#include "tests/golden_screen.h"
#include "tests/recording_terminal.h"
#include "tests/scratch_drive.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;
using orvex::test::readHostFile;
using orvex::test::writeHostFile;

// Special keys arrive as two bytes, a zero and then a code. The length 2 is given because a string
// built from the bare literal would end at the leading zero and come out empty.
const std::string kUpKey("\0H", 2);
const std::string kDownKey("\0P", 2);
const std::string kLeftKey("\0K", 2);
const std::string kPageUp("\0I", 2);
const std::string kPageDown("\0Q", 2);
const std::string kEnter = "\r";
const std::string kEscape = "\x1b";

// A container whose every header byte is set, so that a rewrite of more than
// its one field shows in a whole-file compare.
Bytes containerBytes(std::string_view name, unsigned char type = 0x82, std::size_t dataLength = 600) {
  // The pattern runs 3, 10, 17 and so on modulo 256. As 7 is odd, it repeats only after 256 bytes,
  // so data that is shifted or partly overwritten fails a whole-file compare.
  Bytes data;
  for (std::size_t k = 0; k < dataLength; ++k) data += static_cast<char>(k * 7 + 3);
  Bytes bytes = orvex::test::containerBytes(name, type, static_cast<std::int32_t>(dataLength), data);
  // Byte 12 becomes 0xAC, byte 13 0xAD, and so on up to the name. The first 12 bytes stay as the
  // helper made them.
  for (int k = 12; k < container::kNameOffset; ++k) bytes[k] = static_cast<char>(0xA0 + k);
  // Resumes just behind the name field, so the name passed in survives while the rest of the
  // header gets values that follow from their offsets.
  for (int k = container::kNameOffset + container::kNameSize; k < container::kHeaderSize; ++k)
    bytes[k] = static_cast<char>(k);
  return bytes;
}

// Removes blanks at the end only; zero bytes stay. For a field that is all blanks find_last_not_of
// gives npos, npos + 1 wraps to 0, and the erase leaves an empty string.
std::string trimmed(const auto& field) {
  std::string text(field.begin(), field.end());
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A scratch drive C: with a directory C64, in which the monitor starts.
class CommandsOnDrive : public orvex::test::ScratchDrive {
 protected:
  // The monitor keeps a pointer to the fixture's own terminal. terminal_ is declared before
  // monitor_, so it is built first and destroyed last, and the pointer holds for the monitor's
  // whole life.
  CommandsOnDrive() : ScratchDrive({.prefix = "orvex-commands", .directories = {"C64"}}) {
    monitor_.console.terminal = &terminal_;
  }

  fs::path c64() const { return root_ / "C64"; }

  // The name goes into the container's header and need not match the file name in the path. Tests
  // use the difference to tell the extended name from the DOS name.
  void addContainer(const fs::path& path, std::string_view name, unsigned char type = 0x82) {
    writeHostFile(path, containerBytes(name, type));
  }

  // The start state and the scan of the start directory, as main does them.
  void startMonitor() {
    // Several tests call this once per case on the same monitor, so the table is emptied before
    // the scan and entries of the case before can't linger.
    diskmon::loadListingTables(monitor_);
    monitor_.table.entries.clear();
    diskmon::scanDirectory(monitor_);
    // Positions in the list count from 1, so entry 1 is entries[0]. The cursor line is not set
    // here; tests that depend on it call selectEntry afterwards.
    monitor_.view.currentIndex = 1;
  }

  std::vector<std::string> dosNames() const {
    std::vector<std::string> names;
    for (const auto& entry : monitor_.table.entries) names.push_back(trimmed(entry.dosName));
    return names;
  }

  // One character per entry in list order, a blank for untagged, so a whole list compares with a
  // literal such as " XX X".
  std::string tags() const {
    std::string tags;
    for (const auto& entry : monitor_.table.entries) tags += static_cast<char>(entry.tag);
    return tags;
  }

  void selectEntry(std::int32_t index, std::int16_t line) {
    monitor_.view.currentIndex = index;
    monitor_.view.cursorLine = line;
  }

  // Runs the command loop on the keys, then "ESC"; gives the program's end
  // when it ended otherwise (a failure report).
  std::optional<dos::ProgramExit> runKeys(const std::vector<std::string>& keys) {
    // Replaces the scripted keys but leaves the monitor's state alone, so a test can call runKeys
    // repeatedly and go on from where the last run stopped.
    terminal_.keys.assign(keys.begin(), keys.end());
    terminal_.keys.push_back(kEscape);
    try {
      diskmon::runCommandLoop(monitor_);
    } catch (const dos::ProgramExit& exit) {
      // Status 0 is a normal end only when the script was used up. An exit with keys left over is
      // returned, so the caller's ASSERT_FALSE catches a loop that ended too early.
      if (exit.status == 0 && terminal_.keys.empty()) return std::nullopt;
      return exit;
    } catch (const console::KeysExhausted&) {
      // A non-fatal failure is needed here, as the fatal macros only work in functions that return
      // void. The caller gets nullopt and runs on, but the test is already marked failed.
      ADD_FAILURE() << "the program asked for more keys";
    }
    return std::nullopt;
  }

  // The screen as shown just before the final "ESC" was read.
  const console::Screen& lastScreen() const { return terminal_.screens.at(terminal_.screens.size() - 2); }

  // Taken before and after a run, it shows a change anywhere on the drive, not just in the file
  // under test.
  std::map<std::string, Bytes> snapshot() const { return orvex::test::treeSnapshot(root_); }

  // Supplies the keys and collects the pictures shown. lastScreen() counts back from the end of
  // the pictures, while tests that search from the front clear them first, so that a picture of an
  // earlier run can't match.
  orvex::test::RecordingTerminal terminal_;
  diskmon::Monitor monitor_;
};

// ------------------------------------------------------------------ tags ---

TEST_F(CommandsOnDrive, TagAndUntag) {
  // Entries: "..", A.OVX, B.OVX, GAMES (a directory), Z.OVX.
  const struct {
    std::string_view name;
    // Used both as list index and as cursor line, which works because the five entries fit on one
    // unscrolled page.
    std::int32_t startIndex;
    std::vector<std::string> keys;
    std::string_view tags;
    // The expected place follows from the keys. In the last case, starting at 1, ^T leaves the
    // cursor alone, "U" on ".." moves it to 2, and the two remaining keys don't move it.
    std::int32_t index;
  } cases[] = {
      {"T on a directory leaves it untagged and moves down", 1, {"T"}, "     ", 2},
      {"T on the last entry tags it and stays", 5, {"t"}, "    X", 5},
      {"T twice tags two entries", 2, {"T", "T"}, " XX  ", 4},
      {"U untags and moves down", 2, {"T", kUpKey, "U"}, "     ", 3},
      {"^T tags every container, no directory", 3, {"\x14"}, " XX X", 3},
      {"^U untags all", 3, {"\x14", "\x15"}, "     ", 3},
      {"tags stay through other keys", 1, {"\x14", "U", "Q", kLeftKey}, " XX X", 2},
  };
  // GAMES sorts between the containers, so ^T has to pass over an entry in the middle of the list
  // and not just at its ends.
  fs::create_directory(c64() / "GAMES");
  for (std::string_view name : {"A.OVX", "B.OVX", "Z.OVX"}) addContainer(c64() / name, name);
  startMonitor();
  ASSERT_EQ(dosNames(), (std::vector<std::string>{"..", "A.OVX", "B.OVX", "GAMES", "Z.OVX"}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one scan, so tags left by the case before are cleared first.
    diskmon::untagAll(monitor_);
    selectEntry(c.startIndex, static_cast<std::int16_t>(c.startIndex));
    ASSERT_FALSE(runKeys(c.keys));
    EXPECT_EQ(tags(), c.tags);
    EXPECT_EQ(monitor_.view.currentIndex, c.index);
    // The tag column of the list shows the tags.
    for (std::size_t k = 0; k < c.tags.size(); ++k)
      EXPECT_EQ(console::readCell(lastScreen(), static_cast<int>(k) + 2, 3), static_cast<unsigned char>(c.tags[k]));
  }
}

// ------------------------------------------------------------- deletion ---

TEST_F(CommandsOnDrive, DeleteCurrentKeepsTheCursorOnAnEntry) {
  const struct {
    std::string_view name;
    // In a subdirectory entry 1 is "..", which can't be deleted. Only the root allows the deletion
    // of the first entry and a list that ends up empty.
    bool inRoot;  // in "\", which has no ".."
    int containers;
    std::int32_t index;
    std::int16_t line;
    std::vector<std::string> remaining;
    // Deleting moves the cursor up by one, except from the first entry, where it stays as long as
    // an entry is left. For an empty list both index and line are 0.
    std::int32_t indexAfter;
    std::int16_t lineAfter;
  } cases[] = {
      {"3 entries, the second deleted: cursor to entry 1", false, 2, 2, 2, {"..", "F02.OVX"}, 1, 1},
      {"3 entries, the last deleted", false, 2, 3, 3, {"..", "F01.OVX"}, 2, 2},
      {"3 entries, the first deleted: cursor stays", true, 3, 1, 1, {"F02.OVX", "F03.OVX"}, 1, 1},
      {"1 entry deleted: the list is empty", true, 1, 1, 1, {}, 0, 0},
      {"D on \"..\" does nothing", false, 2, 1, 1, {"..", "F01.OVX", "F02.OVX"}, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each case its own fresh drive. The calls stay paired: the first TearDown answers the
    // SetUp the framework ran, and the framework's final TearDown answers the last SetUp here.
    TearDown();
    SetUp();
    // C64 would be listed in the root as an entry of its own. Without it the root holds just the
    // containers, and entry 1 is F01.OVX.
    if (c.inRoot) fs::remove(c64());
    const fs::path dir = c.inRoot ? root_ : c64();
    for (int k = 1; k <= c.containers; ++k) {
      const std::string name = "F0" + std::to_string(k) + ".OVX";
      addContainer(dir / name, name);
    }
    startMonitor();
    selectEntry(c.index, c.line);
    ASSERT_FALSE(runKeys({"D"}));
    EXPECT_EQ(dosNames(), c.remaining);
    EXPECT_EQ(monitor_.view.currentIndex, c.indexAfter);
    EXPECT_EQ(monitor_.view.cursorLine, c.lineAfter);
    int files = 0;
    for (const auto& item : fs::directory_iterator(dir)) files += item.is_regular_file();
    // The ".." entry is no file on the host and is subtracted outside the root. With {"..",
    // "F02.OVX"} left, 2 - 1 = 1 file must remain.
    EXPECT_EQ(files, static_cast<int>(c.remaining.size()) - (c.inRoot ? 0 : 1));
    // Rows below the shortened list are blank.
    for (int row = static_cast<int>(c.remaining.size()) + 2; row <= 21; ++row)
      EXPECT_EQ(console::rowText(lastScreen(), row, 2, 33), std::string(32, ' ')) << "row " << row;
  }
}

// Guards against "D" removing an empty directory, which the host would permit.
TEST_F(CommandsOnDrive, DeleteOnADirectoryDoesNothing) {
  fs::create_directory(c64() / "SUB");
  addContainer(c64() / "A.OVX", "A");
  startMonitor();
  // Entry 3 is SUB, behind ".." and A.OVX.
  selectEntry(3, 3);
  const auto before = snapshot();
  ASSERT_FALSE(runKeys({"D"}));
  EXPECT_EQ(dosNames(), (std::vector<std::string>{"..", "A.OVX", "SUB"}));
  EXPECT_EQ(snapshot(), before);
}

TEST_F(CommandsOnDrive, DeletingTaggedAtTheEndOfAFullPageKeepsTheFrame) {
  // Adding 100 keeps the numbers three digits wide, so F101 to F125 sort in numeric order. With
  // ".." the list has 26 entries, more than the 20 lines of a page.
  for (int k = 1; k <= 25; ++k) addContainer(c64() / ("F" + std::to_string(100 + k) + ".OVX"), "X");
  startMonitor();
  // The last entry, 26, on the last line of a full page.
  selectEntry(26, 20);
  // "T" on the last entry tags it without moving, so ^D then deletes the entry under the cursor.
  ASSERT_FALSE(runKeys({"T", "\x04"}));
  EXPECT_EQ(monitor_.table.entries.size(), 25u);
  EXPECT_EQ(monitor_.view.currentIndex, 25);
  // The index falls from 26 to 25 while the line stays 20: the page start slides from entry 7 to
  // entry 6. The page is still full, so no row needs blanking.
  EXPECT_EQ(monitor_.view.cursorLine, 20);
  EXPECT_EQ(console::readCell(lastScreen(), 22, 2), 0xC4) << "the frame stays";
}

TEST_F(CommandsOnDrive, TagAllThenDeleteTaggedLeavesOnlyTheParent) {
  for (std::string_view name : {"A.OVX", "B.OVX", "C.OVX"}) addContainer(c64() / name, name);
  startMonitor();
  ASSERT_FALSE(runKeys({"\x14", "\x04"}));
  EXPECT_EQ(dosNames(), std::vector<std::string>{".."});
  EXPECT_TRUE(fs::is_empty(c64()));
  // The list shrank on the screen: the first deletion at once, later ones
  // combined into at most one picture per frame of the terminal.
  std::vector<int> shownLengths;
  // Left in, this picture would count as a list of length 0, and the final length would no longer
  // be 1.
  terminal_.screens.pop_back();  // the cleared screen of the end
  for (const console::Screen& screen : terminal_.screens) {
    // Measures the list from the picture itself: entry n stands on row n + 1, and the first row
    // with blanks in columns 12 to 27 ends it.
    int length = 0;
    while (length < 20 && console::rowText(screen, length + 2, 12, 27) != std::string(16, ' ')) ++length;
    // Pictures of equal length in a row count once, so the lengths describe changes and don't
    // depend on how often the screen was repainted.
    if (shownLengths.empty() || shownLengths.back() != length) shownLengths.push_back(length);
  }
  // Both 4, 3, 2, 1 and 4, 3, 1 pass, since later deletions may share a picture. A single jump
  // from 4 to 1 fails.
  ASSERT_GE(shownLengths.size(), 3u);
  EXPECT_EQ(shownLengths.front(), 4);
  EXPECT_EQ(shownLengths[1], 3);
  EXPECT_EQ(shownLengths.back(), 1);
  // Read backwards the lengths ascend, which means that the list never grew again during the
  // deletion.
  EXPECT_TRUE(std::is_sorted(shownLengths.rbegin(), shownLengths.rend()));
}

TEST_F(CommandsOnDrive, DeleteTaggedAmongAliasesReadsTheDirectoryNoMore) {
  // The long names with a blank don't fit the 8.3 form, so each file is listed under an alias.
  // Deleting one then requires finding the host file behind the alias.
  for (int k = 0; k < 600; ++k) addContainer(c64() / ("Long Game " + std::to_string(1000 + k) + ".ovx"), "G");
  startMonitor();
  ASSERT_EQ(dosNames().size(), 601u);
  // Every other one tagged.
  for (std::size_t k = 1; k < monitor_.table.entries.size(); k += 2) monitor_.table.entries[k].tag = 'X';
  // Entries 1, 3, 5 up to 599 of the table are tagged, 300 in all. The expected list is copied
  // before the run and keeps ".." and the other 300.
  std::vector<std::string> untagged;
  for (const auto& entry : monitor_.table.entries)
    if (entry.tag != 'X') untagged.push_back(trimmed(entry.dosName));
  // The count is compared before the new scan below, which has to read the directory itself. Any
  // rise would mean that deletions look up their aliases by reading it again.
  const std::uint64_t reads = dos::detail::directoryReads();
  ASSERT_FALSE(runKeys({"\x04"}));
  EXPECT_EQ(dos::detail::directoryReads(), reads);
  EXPECT_EQ(dosNames(), untagged);
  // What the table keeps is what the disk keeps, under the same aliases.
  monitor_.table.entries.clear();
  // Catches aliases that are renumbered once their neighbours are gone: the remaining files must
  // come back under the names the table already held.
  diskmon::scanDirectory(monitor_);
  EXPECT_EQ(dosNames(), untagged);
}

TEST_F(CommandsOnDrive, DeleteTaggedKeepsUntaggedEntriesAndTheirTags) {
  for (std::string_view name : {"A.OVX", "B.OVX", "C.OVX", "D.OVX"}) addContainer(c64() / name, name);
  startMonitor();
  // Tag A and B, untag B again.
  selectEntry(2, 2);
  // "T" tags A and moves to B, "T" tags B and moves to C, "UP" returns to B, "U" untags it. Only A
  // is still tagged when ^D runs.
  ASSERT_FALSE(runKeys({"T", "T", kUpKey, "U", "\x04"}));
  EXPECT_EQ(dosNames(), (std::vector<std::string>{"..", "B.OVX", "C.OVX", "D.OVX"}));
  EXPECT_EQ(tags(), "    ");
  EXPECT_FALSE(fs::exists(c64() / "A.OVX"));
  EXPECT_TRUE(fs::exists(c64() / "B.OVX"));
}

TEST_F(CommandsOnDrive, RefusedDeletionIsAFailureReportAndEarlierOnesStay) {
  for (std::string_view name : {"A.OVX", "B.OVX", "C.OVX"}) addContainer(c64() / name, name);
  // On the host, permission to remove a file depends on its directory, not on the file. The
  // refusal expected here is the DOS rule for a file without write permission.
  fs::permissions(c64() / "B.OVX", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  startMonitor();
  // ^T tags all three and ^D works down the list: A is deleted, B is refused and ends the program,
  // C is never reached. Nothing is rolled back.
  const auto exit = runKeys({"\x14", "\x04"});
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->status, 1);
  EXPECT_NE(exit->report.find(dos::errorText(dos::accessDenied)), std::string::npos) << exit->report;
  EXPECT_NE(exit->report.find("B.OVX"), std::string::npos) << exit->report;
  EXPECT_FALSE(fs::exists(c64() / "A.OVX"));
  EXPECT_TRUE(fs::exists(c64() / "B.OVX"));
  EXPECT_TRUE(fs::exists(c64() / "C.OVX"));
}

// --------------------------------------------------- entering directories ---

TEST_F(CommandsOnDrive, EnterAndLeaveDirectories) {
  fs::create_directories(c64() / "GAMES");
  addContainer(c64() / "GAMES" / "G.OVX", "G");
  addContainer(c64() / "A.OVX", "A");
  startMonitor();
  ASSERT_EQ(dosNames(), (std::vector<std::string>{"..", "A.OVX", "GAMES"}));
  const struct {
    // The steps build on each other: each starts in the directory and at the cursor place the one
    // before left. They can't be reordered or run alone.
    std::string_view step;
    std::vector<std::string> keys;
    std::string_view directory;
    std::vector<std::string> names;
  } steps[] = {
      {"CR on a container does nothing", {"\x14", kDownKey, kEnter}, "\\C64", {"..", "A.OVX", "GAMES"}},
      {"into GAMES", {kDownKey, kEnter}, "\\C64\\GAMES", {"..", "G.OVX"}},
      {"back up", {kPageUp, kEnter}, "\\C64", {"..", "A.OVX", "GAMES"}},
      {"up to the root", {kPageUp, kEnter}, "\\", {"C64"}},
      {"from the root into C64", {kEnter}, "\\C64", {"..", "A.OVX", "GAMES"}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    // In the first step ^T tags A.OVX. The check after the loop then shows that the later scans
    // didn't carry this tag over.
    ASSERT_FALSE(runKeys(s.keys));
    EXPECT_EQ(monitor_.currentDirectory, s.directory);
    EXPECT_EQ(dosNames(), s.names);
    std::string dosCurrent;
    // Checks the DOS layer's own current directory beside the monitor's copy, as the two could
    // drift apart. This call gives the path without its leading backslash, so one is put in front.
    ASSERT_EQ(dos::currentDirectory(0, dosCurrent), dos::ok);
    EXPECT_EQ("\\" + dosCurrent, s.directory);
    // The directory line of the main screen.
    EXPECT_EQ(console::rowText(lastScreen(), 7, 40, 39 + static_cast<int>(s.directory.size())), s.directory);
  }
  // A new scan starts every entry untagged.
  EXPECT_EQ(tags(), "   ");
}

TEST_F(CommandsOnDrive, EntersADirectoryByItsAlias) {
  // The lower case and the blank force an alias for the directory, while inside.ovx fits the 8.3
  // form and is merely listed in capitals.
  fs::create_directory(c64() / "My Games");
  addContainer(c64() / "My Games" / "inside.ovx", "INSIDE");
  startMonitor();
  ASSERT_EQ(dosNames(), (std::vector<std::string>{"..", "MYGAME~1"}));
  selectEntry(2, 2);
  diskmon::enterDirectory(monitor_);
  // The path is built from the alias, not from the host's name for the directory.
  EXPECT_EQ(monitor_.currentDirectory, "\\C64\\MYGAME~1");
  EXPECT_EQ(dosNames(), (std::vector<std::string>{"..", "INSIDE.OVX"}));
  // Entry 1 is "..", so the second call must cut the alias off the path again.
  selectEntry(1, 1);
  diskmon::enterDirectory(monitor_);
  EXPECT_EQ(monitor_.currentDirectory, "\\C64");
}

TEST_F(CommandsOnDrive, EnteringFitsTheCursorIntoTheNewDirectory) {
  const struct {
    std::string_view name;
    std::int16_t line;
    int containersInside;  // besides ".."
    std::int32_t index;
    std::int16_t lineAfter;
  } cases[] = {
      {"entry 15 on line 15 into 5 entries", 15, 4, 5, 5},
      {"entry 15 on line 3 into 10 entries", 3, 9, 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // Entry 15 is the directory SUB: "..", 13 containers before it, more after.
    for (int k = 1; k <= 13; ++k) addContainer(c64() / ("A" + std::to_string(10 + k) + ".OVX"), "A");
    for (int k = 1; k <= 20; ++k) addContainer(c64() / ("Z" + std::to_string(10 + k) + ".OVX"), "Z");
    fs::create_directory(c64() / "SUB");
    for (int k = 1; k <= c.containersInside; ++k) addContainer(c64() / "SUB" / ("S" + std::to_string(k) + ".OVX"), "S");
    startMonitor();
    ASSERT_EQ(dosNames()[14], "SUB");
    selectEntry(15, c.line);
    diskmon::enterDirectory(monitor_);
    // The values are checked after painting, so the test covers the pair of calls and not
    // enterDirectory alone.
    diskmon::paintFileList(monitor_);
    EXPECT_EQ(monitor_.currentDirectory, "\\C64\\SUB");
    EXPECT_EQ(monitor_.view.currentIndex, c.index);
    EXPECT_EQ(monitor_.view.cursorLine, c.lineAfter);
  }
}

// --------------------------------------------------------------- dialogs ---

// The first shown screen that holds a text at a place.
const console::Screen* findScreen(const std::vector<console::Screen>& screens, int row, int column,
                                  std::string_view text) {
  // Columns are inclusive at both ends, hence the - 1. The pointer leads into the given vector and
  // is void once that is cleared or grows, so callers use it before the next run.
  for (const console::Screen& screen : screens)
    if (console::rowText(screen, row, column, column + static_cast<int>(text.size()) - 1) == text) return &screen;
  return nullptr;
}

// The first shown screen that holds a text on any row.
const console::Screen* firstScreenShowing(const std::vector<console::Screen>& screens, std::string_view text) {
  // Looks at whole rows, for callers that don't know where on the screen a window stands.
  for (const console::Screen& screen : screens)
    for (int row = 1; row <= console::kRows; ++row)
      if (console::rowText(screen, row).find(text) != std::string::npos) return &screen;
  return nullptr;
}

// Each window as it is first shown over the main screen, frames, shadow,
// title, label, field and button, is a golden screen (dialog_<name>).
TEST_F(CommandsOnDrive, EveryWindowHasItsFrameTitleAndLabel) {
  namespace t = diskmon::text;
  const struct {
    std::string_view golden;
    std::string_view title;
    // The keys open a window and close it again; the "ESC" that runKeys adds is for the command
    // loop. A window that left its own "ESC" unread would end the loop early, with a key left
    // over.
    std::vector<std::string> keys;
  } windows[] = {
      {"dialog_rename", t::kRenameTitle, {"R", kEscape}},
      {"dialog_file_type", t::kFileTypeTitle, {"F", kEscape}},
      {"dialog_dos_name", t::kDosNameTitle, {"N", "x"}},
      {"dialog_export_name", t::kExportTitle, {"E", kEscape}},
      {"dialog_export_progress", t::kProgressTitle, {"E", "L", kEnter}},
  };
  addContainer(c64() / "GAME.OVX", "GAME");
  startMonitor();
  selectEntry(2, 2);
  for (const auto& w : windows) {
    SCOPED_TRACE(w.golden);
    // Without this the search could find a window of an earlier round.
    terminal_.screens.clear();
    ASSERT_FALSE(runKeys(w.keys));
    const console::Screen* shown = firstScreenShowing(terminal_.screens, w.title);
    ASSERT_NE(shown, nullptr);
    orvex::test::expectGoldenScreen(*shown, w.golden);
  }
}

TEST_F(CommandsOnDrive, RenameRewritesOnlyTheExtendedName) {
  const struct {
    std::string_view name;
    std::vector<std::string> keys;
    // The views need their explicit length 16 because the padding is zero bytes. In the last case
    // the field is full after "P"; each further letter replaces the sixteenth, so "A" to "O" stay
    // and "T" ends the name.
    std::optional<std::string_view> field;  // the 16 name bytes, none when unchanged
  } cases[] = {
      {"ESC changes nothing", {"R", "g", "a", kEscape}, std::nullopt},
      {"lower case typed, capitals stored",
       {"R", "g", "a", "m", "e", kEnter},
       std::string_view("GAME\0\0\0\0\0\0\0\0\0\0\0\0", 16)},
      {"CR at once gives an empty name", {"R", kEnter}, std::string_view("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16)},
      {"blanks at both ends go, inner ones stay",
       {"R", " ", " ", "A", " ", "B", " ", kEnter},
       std::string_view("A B\0\0\0\0\0\0\0\0\0\0\0\0\0", 16)},
      {"twenty letters keep sixteen",
       {"R", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J",
        "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", kEnter},
       std::string_view("ABCDEFGHIJKLMNOT", 16)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The type 0xC2 carries the lock bit, so the check of the flags further down also shows that a
    // rename leaves the type byte alone.
    const Bytes original = containerBytes("OLD NAME", 0xC2);
    writeHostFile(c64() / "GAME.OVX", original);
    addContainer(c64() / "OTHER.OVX", "OTHER");
    startMonitor();
    selectEntry(2, 2);
    const auto others = readHostFile(c64() / "OTHER.OVX");
    ASSERT_FALSE(runKeys(c.keys));
    Bytes expected = original;
    // The expected file is the original with just the 16 name bytes exchanged. As the other bytes
    // are filled with patterns, any stray write shows.
    if (c.field) expected.replace(container::kNameOffset, 16, *c.field);
    EXPECT_EQ(readHostFile(c64() / "GAME.OVX"), expected);
    EXPECT_EQ(readHostFile(c64() / "OTHER.OVX"), others);
    const auto& entry = monitor_.table.entries[1];
    // A name from the scan is padded with blanks, a renamed one with zeros. The table must hold
    // the bytes as they are in the file, padding included.
    const std::string shownName(c.field ? *c.field : std::string_view("OLD NAME        "));
    EXPECT_EQ(std::string(entry.name.begin(), entry.name.end()), shownName);
    EXPECT_EQ(trimmed(entry.dosName), "GAME.OVX");
    EXPECT_EQ(entry.flags, 0xC2);
    // The list line of the entry shows the new name; 0x00 cells are blanks.
    EXPECT_EQ(console::rowText(lastScreen(), 3, 12, 27), shownName);
  }
}

TEST_F(CommandsOnDrive, FileTypeStepsRoundTheRing) {
  const struct {
    std::string_view name;
    unsigned char typeByte;
    // Any key but "CR" and "ESC" is one step, and an arrow key with its two bytes is one step too.
    std::vector<std::string> keys;  // after "F"
    std::vector<std::string_view> shown;
    // The byte written is 0x80 plus the type number, even when "CR" comes at once: 0xC2 becomes
    // 0x82 and loses its lock, 0x01 becomes 0x81. Stepping goes 2, 3, 4, 0, 1, so four steps from
    // 0x82 end at 0x81.
    std::optional<unsigned char> written;
    std::string_view listed;  // type name and lock mark in the list
  } cases[] = {
      {"PRG, four steps to SEQ",
       0x82,
       {" ", "x", kUpKey, "5", kEnter},
       {"PRG", "USR", "REL", "DEL", "SEQ"},
       0x81,
       "SEQ"},
      {"locked PRG taken as it is", 0xC2, {kEnter}, {"PRG"}, 0x82, "PRG"},
      {"unclosed SEQ", 0x01, {kEnter}, {"SEQ"}, 0x81, "SEQ"},
      {"REL steps to DEL, which stays listed", 0x84, {"A", kEnter}, {"REL", "DEL"}, 0x80, "DEL"},
      {"ESC changes nothing", 0xC3, {"A", kEscape}, {"USR", "REL"}, std::nullopt, "USR<"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes original = containerBytes("GAME", c.typeByte);
    writeHostFile(c64() / "GAME.OVX", original);
    startMonitor();
    selectEntry(2, 2);
    // The pictures of this case are counted below, so those of the case before must be gone.
    terminal_.screens.clear();
    std::vector<std::string> keys = {"F"};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    ASSERT_FALSE(runKeys(keys));
    std::vector<std::string> shown;
    // Every picture with the dialog's title adds the type shown in it, repeats included. The
    // dialog must therefore be shown exactly once for the start and once per step.
    for (const console::Screen& screen : terminal_.screens)
      if (console::rowText(screen, 9, 36, 43) == diskmon::text::kFileTypeTitle)
        shown.push_back(console::rowText(screen, 12, 43, 45));
    EXPECT_EQ(shown, std::vector<std::string>(c.shown.begin(), c.shown.end()));
    Bytes expected = original;
    if (c.written) expected[container::kTypeOffset] = static_cast<char>(*c.written);
    EXPECT_EQ(readHostFile(c64() / "GAME.OVX"), expected);
    EXPECT_EQ(monitor_.table.entries[1].flags, c.written ? *c.written : c.typeByte);
    // Three letters of the type and one place for the lock mark. An unlocked entry has a zero or a
    // blank there, which is dropped, so "PRG " compares as "PRG" while "USR<" stays whole.
    std::string listed = console::rowText(lastScreen(), 3, 30, 33);
    if (listed.back() == '\0' || listed.back() == ' ') listed.pop_back();
    EXPECT_EQ(listed, c.listed);
  }
}

TEST_F(CommandsOnDrive, DosNameShowsTheAliasAndTakesTheWholeKey) {
  writeHostFile(c64() / "Great Game.ovx", containerBytes("GREAT GAME"));
  startMonitor();
  selectEntry(2, 2);
  // An arrow key closes the dialog; "DOWN" would move the cursor if half of it were left.
  ASSERT_FALSE(runKeys({"N", kUpKey}));
  const console::Screen* dialog = findScreen(terminal_.screens, 9, 34, diskmon::text::kDosNameTitle);
  ASSERT_NE(dialog, nullptr);
  // The alias fills all twelve places of a DOS name, so a field that cuts off the last character
  // would fail here.
  EXPECT_EQ(console::rowText(*dialog, 12, 42, 53), "GREATG~1.OVX");
  EXPECT_EQ(monitor_.view.currentIndex, 2);
  // The title began at this cell; a blank shows that the list screen was restored after the
  // dialog.
  EXPECT_EQ(console::readCell(lastScreen(), 9, 34), ' ');
}

TEST_F(CommandsOnDrive, DialogsOnTheParentDoNothing) {
  addContainer(c64() / "GAME.OVX", "GAME");
  startMonitor();
  selectEntry(1, 1);
  const auto before = snapshot();
  // The commands are called directly, without the loop, so keys they leave unread can be counted.
  for (auto command : {diskmon::renameEntry, diskmon::changeFileType, diskmon::showDosName, diskmon::exportListing}) {
    const console::Screen screen = monitor_.console.screen;
    // These keys would confirm a dialog if one opened. Both must still be there afterwards, and
    // the screen must match the copy made before.
    terminal_.keys = {"X", kEnter};
    command(monitor_);
    EXPECT_EQ(terminal_.keys.size(), 2u);
    EXPECT_EQ(monitor_.console.screen.cells, screen.cells);
  }
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(dosNames(), (std::vector<std::string>{"..", "GAME.OVX"}));
}

// The first screen shown that holds `text` in rows 9 to 17, or null.
const console::Screen* screenShowingBox(const std::vector<console::Screen>& screens, std::string_view text) {
  for (const console::Screen& screen : screens)
    for (int row = 9; row <= 17; ++row)
      if (console::rowText(screen, row).find(text) != std::string::npos) return &screen;
  return nullptr;
}

// A command whose file another program removed, replaced or made no
// container since the scan: a box names it, nothing is written or deleted,
// and the monitor goes on with the directory read again, the cursor at its
// place (clamped to the shorter list) and the other entries' tags kept.
TEST_F(CommandsOnDrive, FileChangedByAnotherProgramIsShownAndTheMonitorGoesOn) {
  const Bytes text = "plain text file, not a container, written in place";
  struct Case {
    const char* what;
    std::vector<std::string> keys;  // on GAME.OVX, A.OVX tagged before
    // Run after the scan and before the first key, so the table describes a file that is no longer
    // there in that form.
    std::function<void(const fs::path&)> meanwhile;
    // Also true when a directory took the name, since the scan lists directories too.
    bool listedAfter;  // GAME.OVX is still a container afterwards
  };
  const auto removed = [](const fs::path& game) { fs::remove(game); };
  const auto rewrittenWithText = [&](const fs::path& game) { writeHostFile(game, text); };
  const auto truncated = [](const fs::path& game) { fs::resize_file(game, 0); };
  const auto replaced = [&](const fs::path& game) {
    // The new file is written beside the old one and renamed over it. The name then leads to a
    // valid container, so a check for a readable header alone would not notice the exchange.
    writeHostFile(game.string() + ".new", containerBytes("OTHER", 0x81));
    fs::rename(game.string() + ".new", game);
  };
  // Nothing may open a fifo at the name: it would wait for a writer.
  const auto fifo = [](const fs::path& game) {
    // mkfifo fails when the name exists, so the container has to go first.
    fs::remove(game);
    ASSERT_EQ(::mkfifo(game.c_str(), 0644), 0);
  };
  const auto directory = [](const fs::path& game) {
    fs::remove(game);
    fs::create_directory(game);
  };
  const std::vector<Case> cases = {
      {"delete, removed", {"D"}, removed, false},
      {"delete, replaced", {"D"}, replaced, true},
      {"rename, removed", {"R", "N", kEnter}, removed, false},
      {"rename, rewritten in place with text", {"R", "N", kEnter}, rewrittenWithText, false},
      {"rename, truncated", {"R", "N", kEnter}, truncated, false},
      {"rename, replaced", {"R", "N", kEnter}, replaced, true},
      {"file type, removed", {"F", kEnter}, removed, false},
      {"file type, rewritten in place with text", {"F", " ", kEnter}, rewrittenWithText, false},
      {"file type, truncated", {"F", kEnter}, truncated, false},
      {"export, removed", {"E", "L", kEnter}, removed, false},
      {"export, rewritten in place with text", {"E", "L", kEnter}, rewrittenWithText, false},
      {"export, replaced", {"E", "L", kEnter}, replaced, true},
      {"delete, a fifo in its place", {"D"}, fifo, false},
      {"rename, a fifo in its place", {"R", "N", kEnter}, fifo, false},
      {"file type, a fifo in its place", {"F", kEnter}, fifo, false},
      {"export, a fifo in its place", {"E", "L", kEnter}, fifo, false},
      {"delete, a directory in its place", {"D"}, directory, true},
      {"rename, a directory in its place", {"R", "N", kEnter}, directory, true},
      {"export, a directory in its place", {"E", "L", kEnter}, directory, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Clears whatever the case before left under the name, be it a fifo, a directory or a file.
    fs::remove_all(c64());
    fs::create_directory(c64());
    addContainer(c64() / "A.OVX", "A");
    addContainer(c64() / "GAME.OVX", "GAME");
    startMonitor();
    // The cursor starts on A.OVX. The "T" put before each case's keys tags it and moves down to
    // GAME.OVX, the entry the command is meant for.
    selectEntry(2, 2);
    k.meanwhile(c64() / "GAME.OVX");
    // Taken after the other program's change, so a difference later on can only come from the
    // monitor.
    const auto before = snapshot();
    std::vector<std::string> keys{"T"};
    keys.insert(keys.end(), k.keys.begin(), k.keys.end());
    // If only the first byte of this key were taken, the second would reach the command loop as a
    // key of its own.
    keys.push_back(kDownKey);  // closes the box, taken whole
    terminal_.screens.clear();
    ASSERT_FALSE(runKeys(keys)) << "the monitor goes on";
    EXPECT_EQ(snapshot(), before) << "nothing written or deleted";
    const console::Screen* box =
        screenShowingBox(terminal_.screens, std::string(diskmon::text::kChangedOne) + "GAME.OVX");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(dosNames(), k.listedAfter ? (std::vector<std::string>{"..", "A.OVX", "GAME.OVX"})
                                        : (std::vector<std::string>{"..", "A.OVX"}));
    EXPECT_EQ(tags(), k.listedAfter ? " X " : " X");
    // The cursor was on entry 3. With GAME.OVX gone the list has two entries, and the place
    // becomes 2.
    EXPECT_EQ(monitor_.view.currentIndex, k.listedAfter ? 3 : 2) << "the same place, clamped to the list";
    EXPECT_EQ(console::rowText(lastScreen(), 10, 25, 40).find(diskmon::text::kChangedOne), std::string::npos)
        << "the box is closed";
  }
}

// After the box, a tag stays only on an entry that reads back as it was
// shown: not on a file another program replaced meanwhile.
TEST_F(CommandsOnDrive, TagsStayOnlyOnEntriesThatReadBackAsShown) {
  for (std::string_view name : {"A.OVX", "B.OVX", "GAME.OVX"}) addContainer(c64() / name, name);
  startMonitor();
  selectEntry(2, 2);
  // B.OVX is replaced after the scan by a valid container with another name in its header, so it
  // is listed again but doesn't read back as shown.
  addContainer(c64() / "B.NEW", "OTHER B");
  fs::rename(c64() / "B.NEW", c64() / "B.OVX");
  fs::remove(c64() / "GAME.OVX");
  // The two "T" tag A and B and move to GAME.OVX. "D" finds that file missing, "x" closes the box,
  // and the new scan decides which tags survive: A keeps its tag, B loses it.
  ASSERT_FALSE(runKeys({"T", "T", "D", "x"}));
  EXPECT_EQ(dosNames(), (std::vector<std::string>{"..", "A.OVX", "B.OVX"}));
  EXPECT_EQ(tags(), " X ");
  // The cursor was on entry 4 and the list has three left.
  EXPECT_EQ(monitor_.view.currentIndex, 3);
}

// The box as it is shown over the list, and its form for several files.
TEST_F(CommandsOnDrive, TaggedDeleteDeletesEveryFileStillAsListed) {
  for (int k = 1; k <= 10; ++k) addContainer(c64() / ("F" + std::to_string(100 + k) + ".OVX"), "G");
  addContainer(c64() / "KEEP.OVX", "KEEP");
  startMonitor();
  // Table places 1 to 10 are F101 to F110. KEEP.OVX at place 11 stays untagged and must survive.
  for (std::size_t k = 1; k <= 10; ++k) monitor_.table.entries[k].tag = 'X';
  selectEntry(11, 11);
  // Another program removes the fifth, the seventh and the ninth, and writes a
  // new container under the seventh's name.
  fs::remove(c64() / "F105.OVX");
  fs::remove(c64() / "F107.OVX");
  fs::remove(c64() / "F109.OVX");
  // The seventh name exists again but with other contents, so deletion by name alone would destroy
  // a file that the user never saw in the list.
  addContainer(c64() / "F107.OVX", "NEW");
  const Bytes seventh = readHostFile(c64() / "F107.OVX");
  terminal_.screens.clear();
  // One ^D handles all ten: seven are deleted, and the three that changed are gathered into one
  // box, which "x" closes. A changed file doesn't stop the ones after it.
  ASSERT_FALSE(runKeys({"\x04", "x"}));
  const console::Screen* box = screenShowingBox(terminal_.screens, diskmon::text::kChangedMany);
  ASSERT_NE(box, nullptr);
  orvex::test::expectGoldenScreen(*box, "box_changed_elsewhere");
  EXPECT_NE(console::rowText(*box, 11).find("3" + std::string(diskmon::text::kChangedMany)), std::string::npos);
  // The number follows from the row: 2 * 12 - 19 = 5, then 7 and 9, so rows 12 to 14 must name
  // F105, F107 and F109 in list order.
  for (int row = 12; row <= 14; ++row)
    EXPECT_NE(console::rowText(*box, row).find("F10" + std::to_string(2 * row - 19) + ".OVX"), std::string::npos);
  EXPECT_EQ(dosNames(), (std::vector<std::string>{"..", "F107.OVX", "KEEP.OVX"}));
  // The new F107.OVX doesn't inherit the tag of the file it replaced.
  EXPECT_EQ(tags(), "   ");
  EXPECT_EQ(readHostFile(c64() / "F107.OVX"), seventh);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(c64())) left.push_back(entry.path().filename().string());
  // A directory iterator gives its entries in no particular order, so they are sorted before the
  // compare.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"F107.OVX", "KEEP.OVX"}));
  EXPECT_EQ(monitor_.view.currentIndex, 3) << "the place clamped to the list";
}

TEST_F(CommandsOnDrive, ReadOnlyContainerKeepsItsFieldAndIsReported) {
  const struct {
    std::string_view name;
    std::vector<std::string> keys;
  } cases[] = {
      {"rename", {"R", "N", kEnter}},
      {"file type", {"F", " ", kEnter}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes original = containerBytes("GAME");
    // Starts each round with a newly made file. In the first round there is nothing to remove,
    // which fs::remove reports by returning false, not as an error.
    fs::remove(c64() / "GAME.OVX");
    writeHostFile(c64() / "GAME.OVX", original);
    fs::permissions(c64() / "GAME.OVX", fs::perms::owner_read | fs::perms::group_read, fs::perm_options::replace);
    startMonitor();
    selectEntry(2, 2);
    // Unlike a file changed by another program, a refused write ends the program with a report, so
    // an exit is expected here and not a box.
    const auto exit = runKeys(c.keys);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->status, 1);
    EXPECT_NE(exit->report.find(dos::errorText(dos::accessDenied)), std::string::npos) << exit->report;
    EXPECT_EQ(readHostFile(c64() / "GAME.OVX"), original);
    // Gives the owner write permission back, so that the next round and the cleanup find an
    // ordinary file.
    fs::permissions(c64() / "GAME.OVX", fs::perms::owner_write, fs::perm_options::add);
  }
}

}  // namespace
