#pragma once
// Giving the terminal back on every way out. While armed, the platform's
// signal handler (platform/signals.h) restores the terminal on SIGINT,
// SIGTERM, SIGHUP, SIGQUIT and the catchable crashes (saved modes, saved
// reset bytes, all written async-signal-safely) before the signal takes its
// course. An exit() while armed restores it too.
#include <termios.h>

#include <string_view>

namespace console::restore {

// Records the signal actions in force, to be put back by disarm. Call before
// anything (such as curses) installs handlers of its own.
void recordSignalActions();

// Arms the restore for the terminal on `fd`: `modes` (may be null) are put
// back with tcsetattr, `resetBytes` (at most 1 KiB) are written first.
void arm(int fd, const termios* modes, std::string_view resetBytes);

// Puts back the recorded signal actions; the restore is no longer armed.
void disarm();

// Restores the terminal now if armed (safe inside a signal handler).
void restoreNow();

}  // namespace console::restore
