/*
 * Draws message boxes over the main screen and waits for the answer. Both entry points share one
 * frame routine, which sizes the box to its texts, and one closing routine, which draws the main
 * screen afresh; the file list comes back with the command loop's next paint.
 */
#include "diskmon/notice.h"

#include <algorithm>

#include "diskmon/dialogs.h"
#include "diskmon/monitor.h"
#include "diskmon/texts.h"
#include "diskmon/ui.h"

namespace diskmon {

namespace {

constexpr int kTopRow = 9;
constexpr int kMinimumWidth = 34;
constexpr int kScreenColumns = 80;

void writeAt(console::Screen& screen, int row, int column, std::string_view text) {
  console::setCursor(screen, row, column);
  console::writeText(screen, text);
}

// The box around the lines; gives the row below the last line.
int drawNotice(console::Screen& screen, std::string_view title, const std::vector<std::string>& lines) {
  std::size_t widest = title.size();
  for (const std::string& line : lines) widest = std::max(widest, line.size());
  // Between 34 and 76 columns: a widest text of 20 asks for 26 and gets 34, one of 100 gets 76 and
  // its lines are cut to 72.
  const int width = std::min(kScreenColumns - 4, std::max(kMinimumWidth, static_cast<int>(widest) + 6));
  const int height = static_cast<int>(lines.size()) + 5;
  const int column = (kScreenColumns - width) / 2;
  console::setColours(screen, console::colour::black, console::colour::lightGrey);
  drawShadowedBox(screen, column, kTopRow, width, height);
  // Set again so that the texts do not depend on the colours the box drawing leaves behind.
  console::setColours(screen, console::colour::black, console::colour::lightGrey);
  writeAt(screen, kTopRow, column + (width - static_cast<int>(title.size())) / 2, title);
  int row = kTopRow + 2;
  for (const std::string& line : lines)
    writeAt(screen, row++, column + 3, std::string_view(line).substr(0, static_cast<std::size_t>(width - 4)));
  return row;
}

void closeNotice(Monitor& monitor) {
  console::setColours(monitor.console.screen, console::colour::white, console::colour::black);
  drawMainScreen(monitor);
}

}  // namespace

void showNotice(Monitor& monitor, std::string_view title, const std::vector<std::string>& lines) {
  console::Screen& screen = monitor.console.screen;
  const int below = drawNotice(screen, title, lines);
  // With one line, the text is on row 11, the row handed back is 12 and the button goes on 13.
  console::setCursor(screen, below + 1, kScreenColumns / 2 - 3);
  drawOkButton(screen);
  console::waitKey(monitor.console);
  closeNotice(monitor);
}

bool askYesNo(Monitor& monitor, std::string_view title, std::string_view question) {
  drawNotice(monitor.console.screen, title, {std::string(question)});
  for (;;) {
    const std::string key = readKeyName(monitor.console);
    // Other keys are ignored and the box stays up.
    if (key == "Y" || key == "N" || key == "ESC") {
      closeNotice(monitor);
      return key == "Y";
    }
  }
}

}  // namespace diskmon
