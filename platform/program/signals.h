#pragma once
// The one place where the platform handles the signals that end a program.
// While something needs it (a terminal to give back, or a temporary file to
// remove), SIGINT, SIGTERM, SIGHUP, SIGQUIT and the catchable crashes
// (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) run one handler: it removes the
// temporary files, gives the terminal back, then lets the signal take the
// course it would have taken without us (usually ending the program, so the
// exit status still shows the signal). A signal that was ignored when the
// actions were recorded (nohup) stays ignored.
#include <signal.h>

#include <string_view>

namespace signals {

// Records the actions in force now, as the course each signal takes after
// the handler. Call before anything (such as curses) installs handlers of
// its own; while the handler is installed, the earlier record stands.
void recordActions();

// The terminal restore the handler runs (async-signal-safe), or null for none.
void setTerminalRestore(void (*restore)());

// A file the handler removes (unlink, async-signal-safe). Gives false when
// the path is too long or all room for such files is taken.
bool addRemoval(std::string_view hostPath);

// The file is no longer the handler's to remove.
void dropRemoval(std::string_view hostPath);

// Blocks SIGINT, SIGTERM, SIGHUP and SIGQUIT for its lifetime: one that
// arrives meanwhile is handled when the block ends.
class OrderlyBlock {
 public:
  OrderlyBlock();
  ~OrderlyBlock();
  OrderlyBlock(const OrderlyBlock&) = delete;
  OrderlyBlock& operator=(const OrderlyBlock&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace signals
