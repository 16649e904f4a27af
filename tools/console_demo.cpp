// A small program on the console for the end-to-end tests and the benchmark:
// a list frame with a moving highlight, a shadowed dialog with an input
// field, and the name of every key echoed. ESC ends it.
//   console_demo           the full-screen demo
//   console_demo --pause   reads pause keys until "q", printing each one
#include <sys/mman.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "diskmon/ui.h"
#include "platform/dos/dos.h"
#include "platform/line/console_line.h"
#include "platform/program/program.h"
#include "platform/screen/console.h"

namespace {

constexpr int kListLines = 20;

// The name readKeyName gave, or its bytes in hex when they are not printable.
std::string describe(const std::string& name) {
  bool printable = !name.empty();
  for (const char c : name) printable = printable && c > ' ' && c < 0x7F;
  if (printable) return name;
  std::string hex;
  for (const char c : name) {
    char digits[4];
    std::snprintf(digits, sizeof digits, hex.empty() ? "%02X" : " %02X", static_cast<unsigned char>(c));
    hex += digits;
  }
  return hex;
}

void writeAt(console::Screen& screen, int row, int column, std::string_view text, int fg, int bg) {
  console::setColours(screen, fg, bg);
  console::setCursor(screen, row, column);
  console::writeText(screen, text);
}

void paintListLine(console::Screen& screen, int line, bool highlighted) {
  char text[40];
  std::snprintf(text, sizeof text, " Line %02d%*s", line, 26, "");
  writeAt(screen, 1 + line, 2, text, highlighted ? 1 : 7, highlighted ? 3 : 1);
}

void drawScreen(console::Screen& screen, int selected) {
  console::setColours(screen, console::colour::lightGrey, console::colour::blue);
  console::clearScreen(screen);
  console::setColours(screen, console::colour::cyan, console::colour::blue);
  diskmon::drawBox(screen, 1, 1, 36, 22);
  for (int line = 1; line <= kListLines; ++line) paintListLine(screen, line, line == selected);
  writeAt(screen, 2, 40, "ORVEX console demo", 14, 1);
  writeAt(screen, 3, 40, "Up/Down move, F field, ESC ends", 14, 1);
  writeAt(screen, 4, 40, "Box drawing: \xDA\xC4\xBF \xB3\xB1\xB3 \xC0\xC4\xD9 \x01\x02\x03", 15, 1);
  console::setColours(screen, console::colour::white, console::colour::red);
  diskmon::drawShadowedBox(screen, 40, 8, 36, 5);
  writeAt(screen, 10, 42, "Field:", 15, 4);
  console::setColours(screen, console::colour::white, console::colour::red);
  diskmon::drawBox(screen, 48, 9, 26, 3);
  writeAt(screen, 25, 1, "ROW 25", 14, 1);
}

int runDemo() {
  const std::unique_ptr<console::Terminal> terminal = console::openTerminal();
  console::Console con;
  con.terminal = terminal.get();
  int selected = 1;
  drawScreen(con.screen, selected);
  for (int count = 1;; ++count) {
    const std::string name = diskmon::readKeyName(con);
    char echo[60];
    std::snprintf(echo, sizeof echo, "Key %d: %-30s", count, describe(name).c_str());
    writeAt(con.screen, 23, 2, echo, 15, 1);
    if (name == "ESC") return 0;
    if (name == "UP" || name == "DOWN") {
      paintListLine(con.screen, selected, false);
      selected = name == "UP" ? (selected + kListLines - 2) % kListLines + 1 : selected % kListLines + 1;
      paintListLine(con.screen, selected, true);
    } else if (name == "F") {
      console::setColours(con.screen, console::colour::yellow, console::colour::red);
      const std::string text = diskmon::editField(con, 49, 10, 73);
      console::showCursor(con.screen, false);
      writeAt(con.screen, 24, 2, "Field: [" + text + "]" + std::string(40, ' '), 15, 1);
    } else if (name == "X") {
      diskmon::drawBox(con.screen, 1, 1, 2, 2);  // an illegal window ends the program
    } else if (name == "!") {
      // A real fault (a page nothing may touch), to see the terminal given back.
      void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      *static_cast<volatile int*>(page) = 1;
    }
  }
}

int runPause() {
  for (;;) {
    console::writeStandardOutput("Press a key: ");
    const int key = console::pauseKey();
    console::writeStandardOutput("pause key " + std::to_string(key) + "\n");
    if (key == 'q' || key < 0) break;
  }
  console::writeStandardOutput("done\n");
  console::flushStandardOutput();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc > 1 && std::string_view(argv[1]) == "--pause") return runPause();
    return runDemo();
  } catch (const dos::ProgramExit& exit) {
    if (!exit.report.empty()) std::fprintf(stderr, "console_demo: %s\n", exit.report.c_str());
    return exit.status;
  }
}
