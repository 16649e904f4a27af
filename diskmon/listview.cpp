/*
 * Paints the table of entries as a page of up to twenty rows with a coloured bar on the current
 * one, and moves that bar. The cursor moves change only the view's index and line and draw
 * nothing; the next paint runs clampView, which makes index, line and page size agree with the
 * table before a row is drawn. Between two paints the view may therefore hold a pair that does not
 * fit, such as a line greater than the index.
 */
#include "diskmon/listview.h"

#include <algorithm>
#include <string>

#include "common/container.h"
#include "diskmon/place.h"

namespace diskmon {

namespace {

constexpr int kListRows = 20;
constexpr int kFirstListRow = 2;
constexpr int kDirectoryRow = 7;
constexpr int kDirectoryColumn = 40;
constexpr std::size_t kDirectoryWidth = 40;

void writeAt(console::Screen& screen, int row, int column, std::string_view bytes) {
  console::setCursor(screen, row, column);
  console::writeText(screen, bytes);
}

// Right-aligned in five cells: 7 gives "    7" and 123 gives "  123". A sixth digit would push the
// leading one out, since the last five characters are kept.
std::string blocksField(std::int32_t blocks) {
  const std::string digits = blocks < 0 ? std::to_string(blocks) : " " + std::to_string(blocks);
  const std::string padded = "   " + digits;
  return padded.substr(padded.size() - 5);
}

// A view into the entry itself, filling spaces included, so the field must outlive the write.
std::string_view bytesOf(const auto& field) {
  return std::string_view(reinterpret_cast<const char*>(field.data()), field.size());
}

// Tag, blocks, name, closed mark, type name, lock mark, in the current colours.
void writeEntryFields(console::Screen& screen, int row, const FileEntry& entry) {
  // An unset mark is written as one NUL byte. The length is given explicitly because a string_view
  // made from the literal "\0" would be empty.
  const char nothing[1] = {'\0'};
  writeAt(screen, row, 3, std::string_view(reinterpret_cast<const char*>(&entry.tag), 1));
  writeAt(screen, row, 5, blocksField(entry.blocks));
  writeAt(screen, row, 12, bytesOf(entry.name));
  writeAt(screen, row, 29, (entry.flags & container::kClosedBit) ? std::string_view(nothing, 1) : "*");
  // An image shows its format here, in the same three cells where a file shows its type.
  writeAt(screen, row, 30,
          entry.kind == EntryKind::image ? entry.format : container::kTypeNames[entry.flags & container::kTypeMask]);
  writeAt(screen, row, 33, (entry.flags & container::kLockedBit) ? "<" : std::string_view(nothing, 1));
}

// Brings currentIndex, cursorLine and pageSize into line with the table, in
// the order the list has always applied them.
void clampView(ViewState& view, std::int32_t count) {
  // A view left at 0 by an empty table must not point before entry 1 once
  // the table holds entries again.
  if (count > 0 && view.currentIndex < 1) view.currentIndex = 1;

  // Fewer than twenty entries make a shorter page; an empty table makes it 0, which the painter
  // tests for.
  view.pageSize = static_cast<std::int16_t>(std::min<std::int32_t>(kListRows, count));
  if (view.currentIndex > count) view.currentIndex = count;
  if (view.pageSize < view.cursorLine) view.cursorLine = view.pageSize;
  if (view.cursorLine <= 0) view.cursorLine = 1;
  if (view.currentIndex - view.cursorLine + view.pageSize > count)
    view.currentIndex = view.cursorLine + count - view.pageSize;
  if (view.currentIndex - view.cursorLine < 0) view.cursorLine = static_cast<std::int16_t>(view.currentIndex);
  if (view.pageSize == 1) {
    view.cursorLine = 1;
    view.currentIndex = 1;
  }
}

}  // namespace

void paintFileList(Monitor& monitor) { paintFileList(monitor, monitor.table.entries, {}); }

void paintFileList(Monitor& monitor, std::span<const FileEntry> head, std::span<const FileEntry> tail) {
  console::Screen& screen = monitor.console.screen;
  ViewState& view = monitor.view;
  const auto count = static_cast<std::int32_t>(head.size() + tail.size());
  // Entry k of the table, from 1.
  auto entry = [&](std::int32_t k) -> const FileEntry& {
    const auto at = static_cast<std::size_t>(k - 1);
    return at < head.size() ? head[at] : tail[at - head.size()];
  };

  console::setColours(screen, console::colour::white, console::colour::blue);
  const std::string directory = placePath(monitor);
  // A long path loses its beginning, so that the innermost directory stays visible in the forty
  // columns.
  writeAt(screen, kDirectoryRow, kDirectoryColumn,
          std::string_view(directory).substr(directory.size() - std::min(directory.size(), kDirectoryWidth)));

  clampView(view, count);

  console::setColours(screen, console::colour::cyan, console::colour::blue);
  // Must return here: with no entries, the lookup below would have nothing to refer to.
  if (view.pageSize == 0) {
    for (int row = kFirstListRow; row < kFirstListRow + kListRows; ++row) writeAt(screen, row, 2, std::string(32, ' '));
    return;
  }

  const std::int32_t first = view.currentIndex - view.cursorLine + 1;
  for (int k = 0; k < kListRows; ++k) {
    const int row = kFirstListRow + k;
    // These gaps between the fields belong to the cursor bar too, so they are written again in the
    // list colours to wipe a bar left by the last paint.
    writeAt(screen, row, 4, " ");
    writeAt(screen, row, 10, "  ");
    writeAt(screen, row, 28, " ");
    if (k < view.pageSize) writeEntryFields(screen, row, entry(first + k));
  }

  // Drawn after the rows, over the one already there: first the bar in columns 4 to 33, then the
  // fields again in its colours.
  console::setColours(screen, console::colour::yellow, console::colour::cyan);
  const int cursorRow = view.cursorLine + 1;
  writeAt(screen, cursorRow, 4, std::string(30, ' '));
  writeEntryFields(screen, cursorRow, entry(view.currentIndex));
}

void cursorUp(Monitor& monitor) {
  ViewState& view = monitor.view;
  view.cursorLine = static_cast<std::int16_t>(std::max(1, view.cursorLine - 1));
  view.currentIndex = std::max<std::int32_t>(1, view.currentIndex - 1);
}

void cursorDown(Monitor& monitor) {
  ViewState& view = monitor.view;
  view.cursorLine = static_cast<std::int16_t>(std::min<int>(view.pageSize, view.cursorLine + 1));
  view.currentIndex = std::min(entryCount(monitor.table), view.currentIndex + 1);
}

void pageUp(Monitor& monitor) {
  ViewState& view = monitor.view;
  view.currentIndex -= 10;
  if (view.currentIndex < 1) {
    view.currentIndex = 1;
    view.cursorLine = 1;
  }
}

void pageDown(Monitor& monitor) {
  ViewState& view = monitor.view;
  view.currentIndex += 10;
  if (view.currentIndex > entryCount(monitor.table)) {
    view.currentIndex = entryCount(monitor.table);
    if (view.cursorLine > view.currentIndex) view.cursorLine = static_cast<std::int16_t>(view.currentIndex);
  }
}

}  // namespace diskmon
