#include "platform/console_restore.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace console::restore {
namespace {

constexpr std::array<int, 4> kOrderlySignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
// Signals whose actions others (curses, the terminal) change while the console is up.
constexpr std::array<int, 11> kRecordedSignals = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT,
                                                  SIGBUS,  SIGFPE,  SIGILL, SIGWINCH, SIGTSTP};

// Everything the handlers touch is plain static storage, written before arming.
int gFd = -1;
termios gModes{};
bool gHaveModes = false;
char gResetBytes[1024];
std::size_t gResetLength = 0;
volatile std::sig_atomic_t gArmed = 0;
struct sigaction gRecorded[kRecordedSignals.size()];
bool gHaveRecord = false;

int recordIndex(int signal) {
  for (std::size_t i = 0; i < kRecordedSignals.size(); ++i)
    if (kRecordedSignals[i] == signal) return static_cast<int>(i);
  return -1;
}

void putBackRecorded(int signal) {
  const int i = recordIndex(signal);
  if (i >= 0 && gHaveRecord) {
    sigaction(signal, &gRecorded[i], nullptr);
  } else {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
  }
}

void onOrderlySignal(int signal) {
  const int savedErrno = errno;
  restoreNow();
  putBackRecorded(signal);
  raise(signal);  // delivered with the old action once this handler returns
  errno = savedErrno;
}

void onCrash(int signal, siginfo_t* info, void*) {
  restoreNow();
  putBackRecorded(signal);
  // A fault raised by the processor comes back by itself when the instruction
  // runs again; one sent by kill or abort() is raised once more.
  if (info == nullptr || info->si_code <= 0) raise(signal);
}

void restoreAtExit() { restoreNow(); }

}  // namespace

void recordSignalActions() {
  for (std::size_t i = 0; i < kRecordedSignals.size(); ++i) sigaction(kRecordedSignals[i], nullptr, &gRecorded[i]);
  gHaveRecord = true;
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

  for (const int signal : kOrderlySignals) {
    const struct sigaction& before = gRecorded[recordIndex(signal)];
    if (before.sa_handler == SIG_IGN && !(before.sa_flags & SA_SIGINFO)) {
      sigaction(signal, &before, nullptr);  // ignored before (nohup): stays ignored
      continue;
    }
    struct sigaction action {};
    action.sa_handler = onOrderlySignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
  for (const int signal : kCrashSignals) {
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

void disarm() {
  gArmed = 0;
  if (!gHaveRecord) return;
  for (std::size_t i = 0; i < kRecordedSignals.size(); ++i) sigaction(kRecordedSignals[i], &gRecorded[i], nullptr);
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
