#pragma once
// The text console: the program's 80x25 grid of CP437 cells with colours, and
// the terminal that paints it and hands out keys. The program writes and
// reads the grid; a terminal only shows it (ncursesw on a real terminal, or a
// headless one with a scripted key queue for tests).
//
// Standard output, line input and the pause key of the command-line programs,
// which need no full-screen terminal, are in platform/console_line.h; the test
// hooks of both are in platform/console_testing.h.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace console {

constexpr int kRows = 25;
constexpr int kColumns = 80;

// The sixteen colours of the PC text palette by name; backgrounds use the
// first eight.
namespace colour {
constexpr int black = 0;
constexpr int blue = 1;
constexpr int green = 2;
constexpr int cyan = 3;
constexpr int red = 4;
constexpr int magenta = 5;
constexpr int brown = 6;
constexpr int lightGrey = 7;
constexpr int darkGrey = 8;
constexpr int lightBlue = 9;
constexpr int lightGreen = 10;
constexpr int lightCyan = 11;
constexpr int lightRed = 12;
constexpr int lightMagenta = 13;
constexpr int yellow = 14;
constexpr int white = 15;
}  // namespace colour

// One cell: a CP437 character and its colours (foreground 0-15, background 0-7).
struct Cell {
  unsigned char character = ' ';
  unsigned char foreground = 7;
  unsigned char background = 0;
  bool operator==(const Cell&) const = default;
};

// The screen as the program sees it. Rows and columns count from 1.
struct Screen {
  std::array<Cell, kRows * kColumns> cells{};  // row-major, row 1 first
  int row = 1;                                 // write position
  int column = 1;
  unsigned char foreground = 7;  // colours of later writes and clears
  unsigned char background = 0;
  bool cursorVisible = false;  // text cursor shown at the write position
};

void setColours(Screen& screen, int foreground, int background);
void setForeground(Screen& screen, int foreground);

// Every cell blank in the current colours; write position to row 1, column 1.
void clearScreen(Screen& screen);

// Moves the write position (clamped to the screen).
void setCursor(Screen& screen, int row, int column);
void showCursor(Screen& screen, bool visible);

// Writes the bytes at the write position in the current colours, moving right
// and on to the next row after column 80. Code 0 is stored and shows as a
// blank. With lineEnd the position moves to column 1 of the next row; only a
// line end on row 25 scrolls the screen up. Writing without a line end never
// scrolls: past the last cell the position stays on row 25, column 80.
void writeText(Screen& screen, std::string_view bytes, bool lineEnd = false);

// The cell at a row and column (1-based); outside the screen, a blank cell.
Cell cellAt(const Screen& screen, int row, int column);
unsigned char readCell(const Screen& screen, int row, int column);

// Key texts: one byte for a normal key, two (0 and the scan code) for an
// extended key, empty for no key.
class Terminal {
 public:
  virtual ~Terminal() = default;
  // Brings the terminal up to date with the grid (only changed cells are sent).
  virtual void show(const Screen& screen) = 0;
  // The next key if one is waiting, else "".
  virtual std::string keyNoWait() = 0;
  // Blocks (without spinning) until a key is there and returns it.
  virtual std::string waitKey() = 0;
};

// Thrown by the headless terminal when a test asks for a key it did not script.
struct KeysExhausted {};

// A terminal without a terminal: keeps the last shown grid and plays a script of keys.
class HeadlessTerminal : public Terminal {
 public:
  void show(const Screen& screen) override;
  std::string keyNoWait() override;
  std::string waitKey() override;

  std::deque<std::string> keys;  // key texts still to hand out
  Screen shown;                  // the grid as last shown
  int showCount = 0;             // number of show() calls
};

// What a terminal smaller than 80x24 shows until it is made large enough.
constexpr std::string_view kTerminalTooSmall = "Please make the terminal at least 80x24";

// The ncursesw terminal on the controlling terminal. Restores the terminal on
// destruction, on SIGTERM, SIGHUP, SIGINT and on catchable crashes.
std::unique_ptr<Terminal> openTerminal();

// The grid and the terminal it is shown on.
struct Console {
  Screen screen;                 // what the program has drawn
  Terminal* terminal = nullptr;  // where it is shown
};

// Shows the grid, then the next key if one is waiting ("" when none).
std::string keyNoWait(Console& console);
// Shows the grid, then waits for one key.
std::string waitKey(Console& console);

}  // namespace console
