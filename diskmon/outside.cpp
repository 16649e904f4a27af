#include "diskmon/outside.h"

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <set>
#include <string_view>

#include "diskmon/dialogs.h"
#include "diskmon/filetable.h"
#include "diskmon/listview.h"
#include "diskmon/monitor.h"
#include "diskmon/texts.h"
#include "diskmon/ui.h"
#include "platform/dos/dos.h"

namespace diskmon {
namespace {

constexpr int kScreenColumns = 80;
constexpr int kBoxTopRow = 9;
constexpr int kFirstTextRow = 11;
constexpr std::size_t kNamesShown = 3;
constexpr int kButtonWidth = 6;  // "< Ok >"

// The lines the box shows.
std::vector<std::string> boxLines(const std::vector<std::string>& changed) {
  if (changed.size() == 1) return {std::string(text::kChangedOne) + changed.front()};
  std::vector<std::string> lines{std::to_string(changed.size()) + std::string(text::kChangedMany)};
  for (std::size_t k = 0; k < changed.size() && k < kNamesShown; ++k) lines.push_back(changed[k]);
  return lines;
}

void writeAt(console::Screen& screen, int row, int column, std::string_view text) {
  console::setCursor(screen, row, column);
  console::writeText(screen, text);
}

// The box in the frame and colours of the DOS name dialog, its lines in rows
// 11 onwards and the Ok button two rows below the last.
void drawChangedBox(console::Screen& screen, const std::vector<std::string>& lines) {
  std::size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  const int width = static_cast<int>(longest) + 4;
  const int height = static_cast<int>(lines.size()) + 5;
  const int column = (kScreenColumns - width) / 2 + 1;
  console::setColours(screen, console::colour::black, console::colour::lightGrey);
  drawShadowedBox(screen, column, kBoxTopRow, width, height);
  console::setColours(screen, console::colour::black, console::colour::lightGrey);
  int row = kFirstTextRow;
  for (const std::string& line : lines) writeAt(screen, row++, column + 2, line);
  console::setCursor(screen, row + 1, column + (width - kButtonWidth) / 2);
  drawOkButton(screen);
}

// What identifies an entry as shown: a file read back with all of it alike
// keeps its tag across the read.
struct Shown {
  std::array<unsigned char, 16> name;
  std::int32_t blocks;
  std::int16_t flags;
  std::array<unsigned char, 12> dosName;
  auto operator<=>(const Shown&) const = default;
};
Shown shownAs(const FileEntry& entry) { return {entry.name, entry.blocks, entry.flags, entry.dosName}; }

// The directory read again; the tags of the entries that read back as they
// were shown are kept, never those of the changed files.
void readDirectoryAgain(Monitor& monitor, const std::vector<std::string>& changed) {
  std::set<Shown> tagged;
  for (const FileEntry& entry : monitor.table.entries)
    if (entry.tag != ' ' && std::find(changed.begin(), changed.end(), shownDosName(entry)) == changed.end())
      tagged.insert(shownAs(entry));
  monitor.table.entries.clear();
  scanDirectory(monitor);
  for (FileEntry& entry : monitor.table.entries)
    if (!isDirectory(entry) && tagged.contains(shownAs(entry))) entry.tag = 'X';
}

}  // namespace

bool changedElsewhere(int error) { return error == dos::fileNotFound; }

std::string shownDosName(const FileEntry& entry) {
  std::string name(entry.dosName.begin(), entry.dosName.end());
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

void showChangedBox(Monitor& monitor, const std::vector<std::string>& changed) {
  paintFileList(monitor);
  drawChangedBox(monitor.console.screen, boxLines(changed));
  // The whole key, so that none is left behind for the command loop.
  console::waitKey(monitor.console);
  console::setColours(monitor.console.screen, console::colour::white, console::colour::black);
}

void reportChangedElsewhere(Monitor& monitor, const std::vector<std::string>& changed) {
  console::Screen& screen = monitor.console.screen;
  showChangedBox(monitor, changed);
  readDirectoryAgain(monitor, changed);
  console::setColours(screen, console::colour::white, console::colour::black);
  drawMainScreen(monitor);
}

}  // namespace diskmon
