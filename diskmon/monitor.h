#pragma once
// Start-up, the main screen and the command loop.
#include "diskmon/state.h"

namespace diskmon {

// The start state: the list view at its first line, the container types the
// scan shows, the start directory (the one the command line named, else \C64
// when it exists, else the root), and
// the export's token tables.
void loadListingTables(Monitor& monitor);
void drawMainScreen(Monitor& monitor);
// Returns only through quitMonitor (which ends the program).
void runCommandLoop(Monitor& monitor);
[[noreturn]] void quitMonitor(Monitor& monitor);
// Steps of main after the terminal is open: start-up, scan, command loop.
[[noreturn]] void runMonitor(Monitor& monitor);

}  // namespace diskmon
