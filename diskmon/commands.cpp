// The list commands that act without a dialog: tags, deletions and the
// change of directory.
#include "diskmon/commands.h"

#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/container.h"
#include "diskmon/filetable.h"
#include "diskmon/image_edit.h"
#include "diskmon/listview.h"
#include "diskmon/monitor.h"
#include "diskmon/outside.h"
#include "diskmon/paths.h"
#include "diskmon/place.h"
#include "platform/dos/dos.h"
#include "platform/program/program.h"

namespace diskmon {
namespace {

constexpr unsigned char kTagged = 'X';
constexpr unsigned char kUntagged = ' ';
constexpr int kListFirstRow = 2;
constexpr int kListLastRow = 21;
constexpr int kListColumn = 2;
constexpr std::string_view kBlankListLine = "                                ";  // 32 cells

// Directories are never tagged.
// Nor are images: one key would otherwise delete many files.
unsigned char tagFor(const FileEntry& entry) {
  return isDirectory(entry) || entry.kind == EntryKind::image ? kUntagged : kTagged;
}

// The terminal shows a deletion's progress at most once per frame of a 60 Hz screen.
constexpr auto kFrame = std::chrono::microseconds(16'667);

// Deletes the file the entry stands for, and only that file: when its name
// no longer leads to the file the scan listed, nothing is deleted (false).
// Any other failure ends the program with its report.
bool deleteEntryFile(const Monitor& monitor, const FileEntry& entry) {
  const std::string path = entryPath(monitor, entry);
  const int e = dos::deleteFile(path, dos::Listed::same);
  if (changedElsewhere(e)) return false;
  dos::checkPath(e, path);
  return true;
}

// After an entry left the table (now `count` entries): keeps the cursor on
// an entry; the next paint's clamps do the rest.
void keepCursorAfterRemoval(ViewState& view, std::int32_t count) {
  if (view.currentIndex >= count) {
    --view.currentIndex;
    if (view.cursorLine == view.pageSize && count < 10) --view.cursorLine;
  }
}

// Takes entry `index` (from 1) out of the table.
void removeEntry(Monitor& monitor, std::int32_t index) {
  monitor.table.entries.erase(monitor.table.entries.begin() + (index - 1));
  keepCursorAfterRemoval(monitor.view, entryCount(monitor.table));
}

// The table while deleteTagged walks it: the entries kept so far, a gap of
// deleted ones, and the entries still to be looked at. Closing the gap once,
// at the end (or when a failure ends the walk), moves every entry at most once.
struct Compaction {
  std::vector<FileEntry>& entries;
  std::size_t kept = 0;  // entries [0, kept) stay
  std::size_t next = 0;  // entries [next, end) are still to be looked at

  ~Compaction() {
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept),
                  entries.begin() + static_cast<std::ptrdiff_t>(next));
  }
  std::span<const FileEntry> head() const { return {entries.data(), kept}; }
  std::span<const FileEntry> tail() const { return {entries.data() + next, entries.size() - next}; }
  std::int32_t count() const { return static_cast<std::int32_t>(kept + entries.size() - next); }
};

void blankListLine(console::Screen& screen, int row) {
  console::setColours(screen, console::colour::white, console::colour::blue);
  console::setCursor(screen, row, kListColumn);
  console::writeText(screen, kBlankListLine);
}

void blankListArea(console::Screen& screen) {
  for (int row = kListFirstRow; row <= kListLastRow; ++row) blankListLine(screen, row);
}

// The directory name of an entry: its name without the filling.
std::string directoryName(const FileEntry& entry) {
  std::string_view name(reinterpret_cast<const char*>(entry.name.data()), entry.name.size());
  const auto last = name.find_last_not_of(std::string_view(" \0", 2));
  name = last == std::string_view::npos ? std::string_view{} : name.substr(0, last + 1);
  const auto first = name.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string{} : std::string(name.substr(first));
}

void leaveDirectory(std::string& directory) {
  const auto slash = directory.rfind('\\');
  directory.erase(slash == std::string::npos ? 0 : slash);
  if (directory.empty()) directory.push_back('\\');
}

}  // namespace

void tagCurrent(Monitor& monitor) {
  FileEntry* entry = currentEntry(monitor);
  if (entry == nullptr) return;
  entry->tag = tagFor(*entry);
  cursorDown(monitor);
}

void untagCurrent(Monitor& monitor) {
  FileEntry* entry = currentEntry(monitor);
  if (entry == nullptr) return;
  entry->tag = kUntagged;
  cursorDown(monitor);
}

void tagAll(Monitor& monitor) {
  for (FileEntry& entry : monitor.table.entries) entry.tag = tagFor(entry);
}

void untagAll(Monitor& monitor) {
  for (FileEntry& entry : monitor.table.entries) entry.tag = kUntagged;
}

void deleteCurrent(Monitor& monitor) {
  if (currentPlace(monitor) == PlaceKind::image) {
    scratchCurrentInImage(monitor);
    return;
  }
  const FileEntry* entry = currentEntry(monitor);
  if (entry == nullptr || isDirectory(*entry)) return;
  if (!deleteEntryFile(monitor, *entry)) {
    reportChangedElsewhere(monitor, {shownDosName(*entry)});
    return;
  }
  removeEntry(monitor, monitor.view.currentIndex);
  blankListArea(monitor.console.screen);
}

namespace {

// Deletes every tagged file that is still what the scan listed, taking its
// entry out of the table; the DOS names of the others go to `changed`.
void deleteTaggedFiles(Monitor& monitor, std::vector<std::string>& changed) {
  Compaction table{monitor.table.entries};
  console::Terminal* terminal = monitor.console.terminal;
  auto lastShown = std::chrono::steady_clock::now() - kFrame;
  while (table.next < table.entries.size()) {
    FileEntry& entry = table.entries[table.next];
    if (entry.tag != kTagged || isDirectory(entry)) {
      if (table.kept != table.next) table.entries[table.kept] = entry;
      ++table.kept;
      ++table.next;
      continue;
    }
    if (!deleteEntryFile(monitor, entry)) {
      changed.push_back(shownDosName(entry));
      if (table.kept != table.next) table.entries[table.kept] = entry;
      ++table.kept;
      ++table.next;
      continue;
    }
    ++table.next;
    keepCursorAfterRemoval(monitor.view, table.count());
    // The list shrinks on the screen file by file; the terminal is brought up
    // to date once a frame, so that a long run is not held up by its output.
    paintFileList(monitor, table.head(), table.tail());
    // The line below the shortened list; a full page has the frame there.
    const int belowList = monitor.view.pageSize + kListFirstRow;
    if (belowList <= kListLastRow) blankListLine(monitor.console.screen, belowList);
    const auto now = std::chrono::steady_clock::now();
    if (terminal != nullptr && now - lastShown >= kFrame) {
      terminal->show(monitor.console.screen);
      lastShown = now;
    }
  }
}

}  // namespace

void deleteTagged(Monitor& monitor) {
  if (currentPlace(monitor) == PlaceKind::image) {
    scratchTaggedInImage(monitor);
    return;
  }
  std::vector<std::string> changed;
  deleteTaggedFiles(monitor, changed);
  blankListArea(monitor.console.screen);
  if (!changed.empty()) reportChangedElsewhere(monitor, changed);
}

void enterDirectory(Monitor& monitor) {
  const FileEntry* entry = currentEntry(monitor);
  if (entry == nullptr || !isDirectory(*entry)) return;
  const std::string name = directoryName(*entry);
  std::string& directory = monitor.currentDirectory;
  if (name == "..") {
    leaveDirectory(directory);
  } else {
    directory = joinPath(directory, name);
  }
  monitor.table.entries.clear();
  scanDirectory(monitor);
  drawMainScreen(monitor);
}

}  // namespace diskmon
