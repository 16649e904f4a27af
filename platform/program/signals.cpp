#include "platform/program/signals.h"

#include <limits.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace signals {
namespace {

constexpr std::array<int, 4> kOrderly = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::array<int, 9> kHandled = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// A program writes one new file at a time; a few more leave room for tests
// and for the copy a refused link falls back to.
constexpr std::size_t kRemovals = 8;
struct Removal {
  volatile std::sig_atomic_t armed = 0;
  char path[PATH_MAX] = {};
};

// Everything the handler reads is plain static storage, written before it is armed.
Removal gRemovals[kRemovals];
std::size_t gRemovalCount = 0;
void (*volatile gTerminalRestore)() = nullptr;
struct sigaction gRecorded[kHandled.size()];
bool gHaveRecord = false;
bool gInstalled = false;
// A crash signal seen once already: its recorded action led back here (a
// handler that passes faults on to the one before it), so the default ends it.
volatile std::sig_atomic_t gCrashSeen[kHandled.size()] = {};

int handledIndex(int signal) {
  for (std::size_t i = 0; i < kHandled.size(); ++i)
    if (kHandled[i] == signal) return static_cast<int>(i);
  return -1;
}

bool isOrderly(int signal) {
  for (const int s : kOrderly)
    if (s == signal) return true;
  return false;
}

void putBackAction(int signal) {
  const int i = handledIndex(signal);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  if (i < 0 || !gHaveRecord || (!isOrderly(signal) && gCrashSeen[i])) {
    sigaction(signal, &fallback, nullptr);
    return;
  }
  if (!isOrderly(signal)) gCrashSeen[i] = 1;
  sigaction(signal, &gRecorded[i], nullptr);
}

void removeFiles() {
  for (Removal& r : gRemovals)
    if (r.armed) unlink(r.path);
}

void onSignal(int signal, siginfo_t* info, void*) {
  const int savedErrno = errno;
  removeFiles();
  if (void (*restore)() = gTerminalRestore) restore();
  putBackAction(signal);
  // A fault raised by the processor comes back by itself when the
  // instruction runs again; any other signal is raised once more, and is
  // delivered with the action put back once this handler returns.
  if (isOrderly(signal) || info == nullptr || info->si_code <= 0) raise(signal);
  errno = savedErrno;
}

bool ignoredBefore(int signal) {
  const struct sigaction& before = gRecorded[handledIndex(signal)];
  return isOrderly(signal) && (before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler == SIG_IGN;
}

void install() {
  if (!gHaveRecord) recordActions();
  struct sigaction action {};
  action.sa_sigaction = onSignal;
  action.sa_flags = SA_SIGINFO;
  // One ending at a time: a second signal waits until the first has cleaned up.
  sigemptyset(&action.sa_mask);
  for (const int s : kOrderly) sigaddset(&action.sa_mask, s);
  for (const int signal : kHandled) {
    if (ignoredBefore(signal)) continue;
    sigaction(signal, &action, nullptr);
  }
  for (auto& seen : gCrashSeen) seen = 0;
  gInstalled = true;
}

void uninstall() {
  for (std::size_t i = 0; i < kHandled.size(); ++i) sigaction(kHandled[i], &gRecorded[i], nullptr);
  gInstalled = false;
  gHaveRecord = false;
}

// The handler is in force while there is something for it to do. With
// `again`, it is installed even when it was: curses may have put its own
// handlers over ours since.
void refresh(bool again = false) {
  const bool needed = gTerminalRestore != nullptr || gRemovalCount != 0;
  if (needed && (again || !gInstalled)) {
    install();
  } else if (!needed && gInstalled) {
    uninstall();
  }
}

}  // namespace

void recordActions() {
  if (gInstalled) return;
  for (std::size_t i = 0; i < kHandled.size(); ++i) sigaction(kHandled[i], nullptr, &gRecorded[i]);
  gHaveRecord = true;
}

void setTerminalRestore(void (*restore)()) {
  gTerminalRestore = restore;
  refresh(true);
}

bool addRemoval(std::string_view hostPath) {
  if (hostPath.size() >= PATH_MAX) return false;
  for (Removal& r : gRemovals) {
    if (r.armed) continue;
    std::memcpy(r.path, hostPath.data(), hostPath.size());
    r.path[hostPath.size()] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    r.armed = 1;
    ++gRemovalCount;
    refresh();
    return true;
  }
  return false;
}

void dropRemoval(std::string_view hostPath) {
  for (Removal& r : gRemovals) {
    if (!r.armed || std::string_view(r.path) != hostPath) continue;
    r.armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    --gRemovalCount;
    refresh();
    return;
  }
}

OrderlyBlock::OrderlyBlock() {
  sigset_t block;
  sigemptyset(&block);
  for (const int s : kOrderly) sigaddset(&block, s);
  pthread_sigmask(SIG_BLOCK, &block, &previous_);
}

OrderlyBlock::~OrderlyBlock() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace signals
