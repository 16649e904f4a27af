// Helper of bench/diskmon.sh.
//   diskmon_bench_tool make DIRECTORY COUNT
//       fills DIRECTORY with COUNT containers G00001.OVX, ...
//   diskmon_bench_tool make-long DIRECTORY COUNT
//       the same under long host names, "Long Game 00001.ovx", ..., which DOS
//       knows by aliases of one family
//   diskmon_bench_tool run MARKER PAGES PROGRAM [ARGS...]
//       runs PROGRAM on an 80x25 pseudo terminal; once MARKER has appeared on
//       its screen, types Page Down PAGES times (and Home after them) and then
//       Escape; prints the seconds from start to exit. Output is drained all
//       along, so neither side ever blocks the other.
//   diskmon_bench_tool idle MARKER PROGRAM [ARGS...]
//       the same with no Page Down, but prints the seconds from start until
//       the program, its screen shown, first waits for a key (blocked in a
//       read or poll, all its output drained).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

int makeContainers(const std::string& directory, int count, const char* fileFormat) {
  std::filesystem::create_directories(directory);
  std::vector<unsigned char> bytes(256 + 100, 0xEA);
  std::fill(bytes.begin(), bytes.begin() + 256, 0);
  std::memcpy(bytes.data(), "C64\x01\x82", 5);
  bytes[5] = 0x01;
  bytes[6] = 0x08;
  bytes[7] = 100;
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "GAME %05d", i);
    std::memset(&bytes[31], 0, 16);
    std::memcpy(&bytes[31], name, std::strlen(name));
    bytes[254] = 0x01;
    bytes[255] = 0x08;
    char file[64];
    std::snprintf(file, sizeof file, fileFormat, i);
    std::ofstream out(directory + file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return 1;
  }
  return 0;
}

// True when the process sleeps in a call that waits for input.
bool waitingForInput(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/syscall", static_cast<int>(pid));
  std::ifstream in(path);
  long number = -1;
  if (!(in >> number)) return false;  // "running"
  // read, poll, select, pselect6, ppoll, epoll_wait, epoll_pwait
  return number == 0 || number == 7 || number == 23 || number == 270 || number == 271 || number == 232 || number == 281;
}

int runOnTerminal(const std::string& marker, int pages, bool untilIdle, char** program) {
  std::string keys;
  for (int i = 0; i < pages; ++i) keys += "\x1b[6~";
  if (pages > 0) keys += "\x1bOH";  // Home as xterm sends it (khome)
  keys += "\x1b";
  double idleSeconds = -1;

  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  const auto start = std::chrono::steady_clock::now();
  int master = -1;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return 1;
  if (child == 0) {
    if (std::getenv("TERM") == nullptr || std::string(std::getenv("TERM")) == "dumb") ::setenv("TERM", "xterm", 1);
    ::execvp(program[0], program);
    ::_exit(127);
  }
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

  std::string seen;  // the tail of the output, for the marker
  bool ready = false;
  std::size_t sent = 0;
  const auto deadline = start + std::chrono::seconds(300);
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      std::fprintf(stderr, "timed out\n");
      break;
    }
    const bool watching = untilIdle && ready && idleSeconds < 0;
    pollfd fd{master, POLLIN, 0};
    if (ready && !watching && sent < keys.size()) fd.events |= POLLOUT;
    if (::poll(&fd, 1, watching ? 0 : 1000) < 0 && errno != EINTR) break;
    if (watching && fd.revents == 0 && waitingForInput(child))
      idleSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (fd.revents & POLLIN) {
      char buffer[65536];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;  // the program has gone and closed its terminal
      if (!ready) {
        seen.append(buffer, static_cast<std::size_t>(n));
        ready = seen.find(marker) != std::string::npos;
        if (seen.size() > 4 * marker.size() + 65536) seen.erase(0, seen.size() - marker.size());
      }
    } else if (fd.revents & (POLLHUP | POLLERR)) {
      break;
    }
    if (fd.revents & POLLOUT) {
      const ssize_t n = ::write(master, keys.data() + sent, keys.size() - sent);
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::close(master);
  if (!ready || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s did not run through (marker %s, status %d)\n", program[0], ready ? "seen" : "not seen",
                 status);
    return 1;
  }
  std::printf("%.6f\n", untilIdle ? idleSeconds : seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc == 4) return makeContainers(argv[2], std::atoi(argv[3]), "/G%05d.OVX");
  if (mode == "make-long" && argc == 4) return makeContainers(argv[2], std::atoi(argv[3]), "/Long Game %05d.ovx");
  if (mode == "run" && argc >= 5) return runOnTerminal(argv[2], std::atoi(argv[3]), false, argv + 4);
  if (mode == "idle" && argc >= 4) return runOnTerminal(argv[2], 0, true, argv + 3);
  std::fprintf(stderr,
               "usage: diskmon_bench_tool make|make-long DIRECTORY COUNT | run MARKER PAGES PROGRAM [ARGS...] |"
               " idle MARKER PROGRAM [ARGS...]\n");
  return 2;
}
