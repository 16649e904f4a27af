// The cell grid the programs draw on, the headless terminal and the key calls
// that show the grid first.
#include <algorithm>

#include "platform/screen/console.h"
#include "platform/screen/console_testing.h"

namespace console {
namespace {

// Turns writes into changes of a Screen's cell array and hands that Screen to a terminal when a
// key is asked for. Rows and columns are 1-based until the sum (row - 1) * 80 + (column - 1) makes
// an index. setCursor clamps the write position so that writeText can index without a check, while
// cellAt tests its arguments first. Colours are masked when set and stamped into a cell as it is
// written or blanked, so a later colour change leaves drawn cells alone. The key calls show the
// grid before asking, so the user sees what was drawn.
bool inside(int row, int column) { return row >= 1 && row <= kRows && column >= 1 && column <= kColumns; }

Cell& cellRef(Screen& screen, int row, int column) {
  return screen.cells[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
}

Cell blankIn(const Screen& screen) { return Cell{' ', screen.foreground, screen.background}; }

// Moves every row up by one; the last row becomes blank in the current colours.
void scrollUp(Screen& screen) {
  // The target starts before the source, so this forward copy of overlapping rows is well defined.
  std::copy(screen.cells.begin() + kColumns, screen.cells.end(), screen.cells.begin());
  std::fill(screen.cells.end() - kColumns, screen.cells.end(), blankIn(screen));
}

}  // namespace

void setColours(Screen& screen, int foreground, int background) {
  setForeground(screen, foreground);
  screen.background = static_cast<unsigned char>(background & 7);
}

void setForeground(Screen& screen, int foreground) { screen.foreground = static_cast<unsigned char>(foreground & 15); }

void clearScreen(Screen& screen) {
  screen.cells.fill(blankIn(screen));
  screen.row = 1;
  screen.column = 1;
}

void setCursor(Screen& screen, int row, int column) {
  screen.row = std::clamp(row, 1, kRows);
  screen.column = std::clamp(column, 1, kColumns);
}

void showCursor(Screen& screen, bool visible) { screen.cursorVisible = visible; }

void writeText(Screen& screen, std::string_view bytes, bool lineEnd) {
  for (const char byte : bytes) {
    cellRef(screen, screen.row, screen.column) =
        Cell{static_cast<unsigned char>(byte), screen.foreground, screen.background};
    // A byte at row 3, column 80 is followed by one at row 4, column 1. At row 25, column 80
    // neither branch runs, so further bytes overwrite that cell.
    if (screen.column < kColumns) {
      ++screen.column;
    } else if (screen.row < kRows) {
      screen.column = 1;
      ++screen.row;
    }
    // On the last cell the position stays put: only a line end scrolls.
  }
  if (!lineEnd) return;
  screen.column = 1;
  if (screen.row < kRows) {
    ++screen.row;
  } else {
    scrollUp(screen);
  }
}

Cell cellAt(const Screen& screen, int row, int column) {
  if (!inside(row, column)) return Cell{};
  return screen.cells[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
}

unsigned char readCell(const Screen& screen, int row, int column) { return cellAt(screen, row, column).character; }

std::string rowText(const Screen& screen, int row, int first, int last) {
  std::string text;
  // Clamping keeps columns outside the grid from adding blanks. If first ends up above last the
  // text is empty.
  first = std::max(first, 1);
  last = std::min(last, kColumns);
  for (int column = first; column <= last; ++column) text += static_cast<char>(cellAt(screen, row, column).character);
  return text;
}

// ------------------------------------------------------------- headless ---

void HeadlessTerminal::show(const Screen& screen) {
  shown = screen;
  ++showCount;
}

std::string HeadlessTerminal::keyNoWait() {
  if (keys.empty()) return "";
  std::string key = std::move(keys.front());
  keys.pop_front();
  return key;
}

std::string HeadlessTerminal::waitKey() {
  if (keys.empty()) throw KeysExhausted{};
  return keyNoWait();
}

// ------------------------------------------------------ keys of a console ---

std::string keyNoWait(Console& console) {
  if (console.terminal == nullptr) return "";
  console.terminal->show(console.screen);
  return console.terminal->keyNoWait();
}

std::string waitKey(Console& console) {
  if (console.terminal == nullptr) throw KeysExhausted{};
  console.terminal->show(console.screen);
  return console.terminal->waitKey();
}

}  // namespace console
