#include "diskmon/monitor.h"

#include <array>
#include <string>
#include <string_view>

#include "common/container.h"
#include "common/dirtest.h"
#include "diskmon/commands.h"
#include "diskmon/dialogs.h"
#include "diskmon/export.h"
#include "diskmon/tables.h"
#include "diskmon/filetable.h"
#include "diskmon/listview.h"
#include "diskmon/texts.h"
#include "diskmon/ui.h"
#include "platform/dos.h"

namespace diskmon {

namespace {

constexpr std::string_view kStartDirectory = "\\C64";
constexpr std::string_view kRootDirectory = "\\";
constexpr int kTextColumn = 40;

// One command of the loop: its key name, what it does, and whether it needs a
// current entry (with an empty table such a key only repaints).
struct Command {
  std::string_view keyName;
  void (*action)(Monitor&);
  bool needsEntry;
};

// Looked up in this order.
const std::array<Command, 16> kCommands = {{
    {"UP", cursorUp, false},
    {"DOWN", cursorDown, false},
    {"PGUP", pageUp, false},
    {"PGDN", pageDown, false},
    {"^T", tagAll, false},
    {"^U", untagAll, false},
    {"T", tagCurrent, true},
    {"U", untagCurrent, true},
    {"D", deleteCurrent, true},
    {"E", exportListing, true},
    {"F", changeFileType, true},
    {"^D", deleteTagged, false},
    {"R", renameEntry, true},
    {"N", showDosName, true},
    {"CR", enterDirectory, true},
    {"ESC", quitMonitor, false},
}};

const Command* findCommand(std::string_view keyName) {
  for (const Command& command : kCommands)
    if (command.keyName == keyName) return &command;
  return nullptr;
}

void writeAt(console::Screen& screen, int row, int column, std::string_view text) {
  console::setCursor(screen, row, column);
  console::writeText(screen, text);
}

void showScreen(Monitor& monitor) {
  if (monitor.console.terminal != nullptr) monitor.console.terminal->show(monitor.console.screen);
}

}  // namespace

void loadListingTables(Monitor& monitor) {
  monitor.view.cursorLine = 1;
  monitor.view.pageSize = 20;
  // The type names are the fixed table of the container layout.
  monitor.shownTypes.fill(false);
  for (int type : {container::typeSeq, container::typePrg, container::typeUsr, container::typeRel, container::typeDir})
    monitor.shownTypes[type] = true;
  std::string probe(kStartDirectory);
  monitor.currentDirectory = common::isDirectoryPath(probe) ? kStartDirectory : kRootDirectory;
  loadTokenTables(monitor.tables, monitor.console.screen);
}

void drawMainScreen(Monitor& monitor) {
  console::Screen& screen = monitor.console.screen;
  console::setColours(screen, 15, 1);
  console::clearScreen(screen);

  console::setColours(screen, 3, 1);
  drawBox(screen, 1, 1, 36, 22);

  console::setColours(screen, 14, 1);
  writeAt(screen, 2, kTextColumn, text::kTitle);
  writeAt(screen, 3, kTextColumn, text::kBanner1);
  writeAt(screen, 4, kTextColumn, text::kBanner2);
  writeAt(screen, 6, kTextColumn, text::kCurrentDirectory);
  writeAt(screen, 23, 2, text::kMenuNormal);
  // No line end here: a line end on row 24 would move to row 25 and the next one scroll.
  writeAt(screen, 24, 2, text::kMenuControl);
}

void runCommandLoop(Monitor& monitor) {
  drawMainScreen(monitor);
  for (;;) {
    paintFileList(monitor);
    const Command* command = nullptr;
    // An unknown key goes straight back to reading: no repaint, no flicker.
    while (command == nullptr) command = findCommand(readKeyName(monitor.console));
    if (command->needsEntry && entryCount(monitor.table) == 0) continue;
    command->action(monitor);
  }
}

void quitMonitor(Monitor& monitor) {
  console::Screen& screen = monitor.console.screen;
  console::setColours(screen, 15, 0);
  console::clearScreen(screen);
  showScreen(monitor);
  dos::endProgram(0);
}

void runMonitor(Monitor& monitor) {
  console::Screen& screen = monitor.console.screen;
  console::setColours(screen, 4, 1);
  console::clearScreen(screen);
  showScreen(monitor);

  loadListingTables(monitor);
  monitor.table.entries.clear();
  scanDirectory(monitor);
  monitor.view.currentIndex = 1;
  console::clearScreen(screen);

  runCommandLoop(monitor);
  dos::endProgram(0);
}

}  // namespace diskmon
