#include "platform/line/console_restore.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/program/signals.h"

namespace console::restore {
namespace {

// The signals curses takes over for itself beyond those the platform's
// handler looks after: they are put back as they were when the console goes.
constexpr std::array<int, 2> kCursesSignals = {SIGWINCH, SIGTSTP};

// Everything restoreNow touches is plain static storage, written before arming.
int gFd = -1;
termios gModes{};
bool gHaveModes = false;
char gResetBytes[1024];
std::size_t gResetLength = 0;
volatile std::sig_atomic_t gArmed = 0;
struct sigaction gRecorded[kCursesSignals.size()];
bool gHaveRecord = false;

void restoreAtExit() { restoreNow(); }

}  // namespace

void recordSignalActions() {
  for (std::size_t i = 0; i < kCursesSignals.size(); ++i) sigaction(kCursesSignals[i], nullptr, &gRecorded[i]);
  gHaveRecord = true;
  signals::recordActions();
}

void arm(int fd, const termios* modes, std::string_view resetBytes) {
  static std::atomic<bool> exitHookInstalled{false};
  if (!gHaveRecord) recordSignalActions();
  gArmed = 0;
  gFd = fd;
  gHaveModes = modes != nullptr;
  if (modes != nullptr) gModes = *modes;
  gResetLength = std::min(resetBytes.size(), sizeof gResetBytes);
  if (gResetLength > 0) std::memcpy(gResetBytes, resetBytes.data(), gResetLength);
  gArmed = 1;
  if (!exitHookInstalled.exchange(true)) std::atexit(restoreAtExit);
  signals::setTerminalRestore(restoreNow);
}

void disarm() {
  gArmed = 0;
  signals::setTerminalRestore(nullptr);
  if (!gHaveRecord) return;
  for (std::size_t i = 0; i < kCursesSignals.size(); ++i) sigaction(kCursesSignals[i], &gRecorded[i], nullptr);
  gHaveRecord = false;
}

void restoreNow() {
  if (!gArmed) return;
  gArmed = 0;
  std::size_t written = 0;
  int attempts = 0;
  while (written < gResetLength && attempts++ < 64) {
    const ssize_t n = write(gFd, gResetBytes + written, gResetLength - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      break;  // the terminal is gone: nothing left to restore on it
    }
  }
  if (gHaveModes) tcsetattr(gFd, TCSANOW, &gModes);
}

}  // namespace console::restore
