// The list commands that act without a dialog: tags, deletions and the
// change of directory.
#include "diskmon/commands.h"

#include <string>
#include <string_view>

#include "common/container.h"
#include "diskmon/filetable.h"
#include "diskmon/listview.h"
#include "diskmon/monitor.h"
#include "diskmon/paths.h"
#include "platform/dos.h"
#include "platform/program.h"

namespace diskmon {
namespace {

constexpr unsigned char kTagged = 'X';
constexpr unsigned char kUntagged = ' ';
constexpr int kListFirstRow = 2;
constexpr int kListLastRow = 21;
constexpr int kListColumn = 2;
constexpr std::string_view kBlankListLine = "                                ";  // 32 cells

// Directories are never tagged.
unsigned char tagFor(const FileEntry& entry) { return isDirectory(entry) ? kUntagged : kTagged; }

void deleteEntryFile(const Monitor& monitor, const FileEntry& entry) {
  const std::string path = entryPath(monitor, entry);
  dos::checkPath(dos::deleteFile(path), path);
}

// Takes entry `index` (from 1) out of the table and keeps the cursor on an
// entry; the next paint's clamps do the rest.
void removeEntry(Monitor& monitor, std::int32_t index) {
  monitor.table.entries.erase(monitor.table.entries.begin() + (index - 1));
  const std::int32_t count = entryCount(monitor.table);
  ViewState& view = monitor.view;
  if (view.currentIndex >= count) {
    --view.currentIndex;
    if (view.cursorLine == view.pageSize && count < 10) --view.cursorLine;
  }
}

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
  const FileEntry* entry = currentEntry(monitor);
  if (entry == nullptr || isDirectory(*entry)) return;
  deleteEntryFile(monitor, *entry);
  removeEntry(monitor, monitor.view.currentIndex);
  blankListArea(monitor.console.screen);
}

void deleteTagged(Monitor& monitor) {
  std::int32_t index = 1;
  while (index <= entryCount(monitor.table)) {
    const FileEntry& entry = monitor.table.entries[static_cast<std::size_t>(index - 1)];
    if (entry.tag != kTagged || isDirectory(entry)) {
      ++index;
      continue;
    }
    deleteEntryFile(monitor, entry);
    removeEntry(monitor, index);
    // The list shrinks on the screen file by file.
    paintFileList(monitor);
    // The line below the shortened list; a full page has the frame there.
    const int belowList = monitor.view.pageSize + kListFirstRow;
    if (belowList <= kListLastRow) blankListLine(monitor.console.screen, belowList);
    if (monitor.console.terminal != nullptr) monitor.console.terminal->show(monitor.console.screen);
  }
  blankListArea(monitor.console.screen);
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
