#include "diskmon/monitor.h"

#include <array>
#include <string>
#include <string_view>

#include "common/container.h"
#include "diskmon/commands.h"
#include "diskmon/dialogs.h"
#include "diskmon/export.h"
#include "diskmon/filetable.h"
#include "diskmon/image_commands.h"
#include "diskmon/listview.h"
#include "diskmon/tables.h"
#include "diskmon/texts.h"
#include "diskmon/ui.h"
#include "diskmon/viewer.h"
#include "platform/dos/dirtest.h"
#include "platform/dos/dos.h"
#include "platform/program/program.h"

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
  Action gate = Action::none;  // what the place is asked before the command runs
};

// Looked up in this order.
const std::array<Command, 18> kCommands = {{
    {"UP", cursorUp, false},
    {"DOWN", cursorDown, false},
    {"PGUP", pageUp, false},
    {"PGDN", pageDown, false},
    {"^T", tagAll, false},
    {"^U", untagAll, false},
    {"T", tagCurrent, true},
    {"U", untagCurrent, true},
    {"D", deleteCurrent, true, Action::remove},
    {"E", exportEntry, true, Action::exportListing},
    {"F", changeFileType, true, Action::fileType},
    {"^D", deleteTagged, false, Action::removeTagged},
    {"R", renameEntry, true, Action::rename},
    {"N", showEntry, true},
    {"CR", enterEntry, true},
    {"C", copyOut, true, Action::copyOut},
    {"V", viewEntry, true, Action::view},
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

// The list starts at its first line, with a page of twenty lines.
void startListView(ViewState& view) {
  view.cursorLine = 1;
  view.pageSize = 20;
}

// The scan keeps the five container types that have names (SEQ, PRG, USR,
// REL and DIR) and drops every other type code.
void showNamedTypes(std::array<bool, 16>& shownTypes) {
  shownTypes.fill(false);
  for (int type : {container::typeSeq, container::typePrg, container::typeUsr, container::typeRel, container::typeDir})
    shownTypes[type] = true;
}

// \C64 when that directory exists on the current drive, else the root.
std::string startDirectory() {
  return std::string(dos::isDirectoryPath(kStartDirectory) ? kStartDirectory : kRootDirectory);
}

}  // namespace

void loadListingTables(Monitor& monitor) {
  startListView(monitor.view);
  showNamedTypes(monitor.shownTypes);
  monitor.currentDirectory = monitor.requestedDirectory.empty() ? startDirectory() : monitor.requestedDirectory;
  loadTokenTables(monitor.tables, monitor.console.screen);
}

void drawMainScreen(Monitor& monitor) {
  console::Screen& screen = monitor.console.screen;
  console::setColours(screen, console::colour::white, console::colour::blue);
  console::clearScreen(screen);

  console::setColours(screen, console::colour::cyan, console::colour::blue);
  drawBox(screen, 1, 1, 36, 22);

  console::setColours(screen, console::colour::yellow, console::colour::blue);
  writeAt(screen, 2, kTextColumn, text::kTitle);
  writeAt(screen, 3, kTextColumn, text::kBanner1);
  writeAt(screen, 4, kTextColumn, text::kBanner2);
  writeAt(screen, 6, kTextColumn, text::kCurrentDirectory);
  writeAt(screen, 23, 2, text::kMenuNormal);
  // No line end here: a line end on row 24 would move to row 25 and the next one scroll.
  writeAt(screen, 24, 2, text::kMenuControl);
  drawPlaceRows(monitor);
}

void runCommandLoop(Monitor& monitor) {
  drawMainScreen(monitor);
  for (;;) {
    paintFileList(monitor);
    const Command* command = nullptr;
    // An unknown key goes straight back to reading: no repaint, no flicker.
    while (command == nullptr) command = findCommand(readKeyName(monitor.console));
    if (command->needsEntry && entryCount(monitor.table) == 0) continue;
    if (!mayRun(monitor, command->gate)) continue;
    command->action(monitor);
  }
}

void quitMonitor(Monitor& monitor) {
  console::Screen& screen = monitor.console.screen;
  console::setColours(screen, console::colour::white, console::colour::black);
  console::clearScreen(screen);
  showScreen(monitor);
  dos::endProgram(0);
}

void runMonitor(Monitor& monitor) {
  console::Screen& screen = monitor.console.screen;
  console::setColours(screen, console::colour::red, console::colour::blue);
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
