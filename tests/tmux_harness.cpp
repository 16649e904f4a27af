/*
 * Starts a program under a small shell wrapper in a detached tmux session, so that a test can type
 * into it, read its screen and learn how it ended. Operations on the pane run the tmux client
 * through one spawning helper, aimed at the right server by the socket path the constructor sets
 * up. The wrapper reports back through files in the session's temporary directory: standard error,
 * the terminal modes and, last, the exit status, whose appearance means the program has ended.
 * Waiting is polling against a deadline, so results from after the end need a successful wait for
 * the exit first.
 */
#include "tests/tmux_harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace orvex::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollInterval = std::chrono::milliseconds(15);

// The environment for tmux itself: ours, without a TMUX of an enclosing session.
std::vector<std::string> tmuxEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("TMUX=") || entry.starts_with("TMUX_PANE=") || entry.starts_with("LC_ALL=")) continue;
    env.emplace_back(entry);
  }
  // LC_ALL outranks LANG and the other LC_ variables, so the inherited value is dropped above and
  // replaced by one UTF-8 locale; without it the captured rows could depend on the tester's
  // locale.
  env.emplace_back("LC_ALL=C.UTF-8");
  return env;
}

// Runs a program, waits for it, gives its standard output.
std::string runProgram(const std::vector<std::string>& argv, int* status) {
  int out[2];
  // With O_CLOEXEC the child keeps neither pipe end itself, just the copy that adddup2 makes as
  // its standard output, so end of file comes when that copy is closed.
  if (pipe2(out, O_CLOEXEC) != 0) {
    if (status) *status = -1;
    return "";
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::vector<std::string> env = tmuxEnvironment();
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must go before the read loop: while it is open, read would never report
  // end of file.
  close(out[1]);
  std::string output;
  if (spawned == 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n > 0) {
        output.append(buffer, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;
      }
    }
  }
  close(out[0]);
  int waitStatus = 0;
  if (spawned == 0) {
    // Waiting comes after the pipe is drained, because a child with more output than the pipe
    // holds would block in write and not exit.
    while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
  }
  // -1 stands for a program that could not be spawned or was ended by a signal; otherwise this is
  // its exit code. Callers that test for 0 treat both as failure.
  if (status) *status = spawned != 0 ? -1 : WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
  return output;
}

// A word for sh, quoted so that nothing in it is special.
std::string shellQuote(std::string_view word) {
  // Inside single quotes sh leaves everything but the quote itself alone, so a quote closes the
  // word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// True when stty output holds the flag as a word ("-echo" does not count as "echo").
bool hasFlag(const std::string& stty, std::string_view flag) {
  // The added spaces let a flag at either end of the output match, and keep the reads at at - 1
  // and at + flag.size() inside the string for a non-empty flag without spaces.
  const std::string text = " " + stty + " ";
  // A rejected hit does not end the search: in "-echo echoe echo" the first is refused for the '-'
  // before it, the second for the 'e' after it, and the third matches.
  for (std::size_t at = text.find(flag); at != std::string::npos; at = text.find(flag, at + 1)) {
    const char before = text[at - 1];
    const char after = text[at + flag.size()];
    if ((before == ' ' || before == '\n') && (after == ' ' || after == '\n' || after == ';')) return true;
  }
  return false;
}

// infocmp fails for a name it has no description of. A missing infocmp also gives a non-zero
// status, so the constructor then falls back to "screen".
bool terminfoExists(const std::string& name) {
  int status = 0;
  runProgram({"infocmp", name}, &status);
  return status == 0;
}

std::string trimRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Runs the program, then records what the terminal looks like afterwards and
// the exit status (last, so that its file appearing means all is recorded).
// The pane then stays as the program left it, for the test to look at, until
// the session is killed; a session its test forgot ends by itself.
constexpr char kWrapper[] = R"(#!/bin/sh
dir=$1
shift
if [ "$ORVEX_HARNESS_STDERR" = 1 ]; then
  "$@" 2>"$dir/stderr"
else
  "$@"
fi
status=$?
stty -a >"$dir/stty" 2>&1
echo "$status" >"$dir/status.tmp"
mv "$dir/status.tmp" "$dir/status"
sleep 120
)";

}  // namespace

bool TmuxSession::available() {
  int status = 0;
  runProgram({"tmux", "-V"}, &status);
  return status == 0;
}

TmuxSession::TmuxSession(std::vector<std::string> command, TmuxOptions options) : options_(std::move(options)) {
  // mkdtemp replaces the X characters in place, so this has to be a writable array; the directory
  // it makes is open to its owner alone.
  char pattern[] = "/tmp/orvex-tmux-XXXXXX";
  if (mkdtemp(pattern) == nullptr || command.empty()) return;
  directory_ = pattern;
  socket_ = directory_ + "/socket";
  target_ = "orvex:0.0";
  // The chosen name is stored back because it is used twice, as tmux's default-terminal and as the
  // program's TERM, and the two have to agree.
  if (options_.term.empty()) options_.term = terminfoExists("tmux-256color") ? "tmux-256color" : "screen";

  std::ofstream(file("run.sh")) << kWrapper;
  std::ofstream config(file("tmux.conf"));
  // The status line is off because it would take a row from the pane, leaving the program 24 of
  // 25. An escape-time of 0 stops tmux from holding back an Escape to see whether a key sequence
  // follows.
  config << "set -g default-terminal " << shellQuote(options_.term) << "\n"
         << "set -g status off\n"
         << "set -g history-limit 50\n"
         << "set -s escape-time 0\n";
  // Closed here so that the settings are on disk before the new server reads them.
  config.close();

  // tmux hands this string to a shell, hence the quoting of each word. The exec makes the wrapper
  // take over that shell's process, so pane_pid is the wrapper's and programPid can look for its
  // child.
  std::string shellCommand = "exec sh " + shellQuote(file("run.sh")) + " " + shellQuote(directory_);
  for (const std::string& word : command) shellCommand += " " + shellQuote(word);

  std::vector<std::string> args = {"tmux",        "-u",
                                   "-S",          socket_,
                                   "-f",          file("tmux.conf"),
                                   "new-session", "-d",
                                   "-s",          "orvex",
                                   "-x",          std::to_string(options_.columns),
                                   "-y",          std::to_string(options_.rows)};
  if (!options_.workingDirectory.empty()) {
    args.push_back("-c");
    args.push_back(options_.workingDirectory);
  }
  bool haveLang = false, haveTerm = false;
  for (const auto& [name, value] : options_.environment) {
    haveLang = haveLang || name == "LANG" || name == "LC_ALL";
    haveTerm = haveTerm || name == "TERM";
    args.push_back("-e");
    args.push_back(name + "=" + value);
  }
  // A caller who gives LANG or LC_ALL has chosen a locale, so no default is added beside it.
  if (!haveLang) {
    args.push_back("-e");
    args.push_back("LANG=C.UTF-8");
  }
  if (!haveTerm) {
    args.push_back("-e");
    args.push_back("TERM=" + options_.term);
  }
  args.push_back("-e");
  args.push_back(std::string("ORVEX_HARNESS_STDERR=") + (options_.captureStderr ? "1" : "0"));
  args.push_back(shellCommand);
  int status = 0;
  runProgram(args, &status);
  // Success means the session was made, not that the program could run: a command that is not
  // found still gives a started session, and the wrapper records status 127.
  started_ = status == 0;
  if (started_) panePid_ = static_cast<pid_t>(std::atoi(paneFormat("#{pane_pid}").c_str()));
}

// The server is killed before the directory goes, since its socket lies in there. The error_code
// overload keeps a failed removal from throwing out of the destructor.
TmuxSession::~TmuxSession() {
  if (!directory_.empty()) {
    tmux({"kill-server"});
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
}

std::string TmuxSession::file(const char* name) const { return directory_ + "/" + name; }

// A file that does not exist reads as "", which is what callers get before the wrapper has written
// it.
std::string TmuxSession::readFile(const char* name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string TmuxSession::tmux(const std::vector<std::string>& arguments, int* status) {
  std::vector<std::string> args = {"tmux", "-u", "-S", socket_};
  args.insert(args.end(), arguments.begin(), arguments.end());
  return runProgram(args, status);
}

void TmuxSession::sendKeys(const std::vector<std::string>& keyNames) {
  std::vector<std::string> args = {"send-keys", "-t", target_};
  args.insert(args.end(), keyNames.begin(), keyNames.end());
  tmux(args);
}

void TmuxSession::sendText(std::string_view text) {
  if (text.empty()) return;
  // -l turns off the lookup of key names, so the text "Enter" types five letters instead of
  // pressing the key.
  tmux({"send-keys", "-t", target_, "-l", std::string(text)});
}

void TmuxSession::sendBytes(std::string_view bytes) {
  std::vector<std::string> args = {"send-keys", "-t", target_, "-H"};
  for (const char c : bytes) {
    char hex[3];
    // The cast stops sign extension: where char is signed, byte 82 would otherwise format as
    // ffffff82 and be cut to "ff". "\x1b[1~" is sent as 1b 5b 31 7e.
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
    args.emplace_back(hex);
  }
  if (!bytes.empty()) tmux(args);
}

std::vector<std::string> TmuxSession::screen() {
  const std::string text = tmux({"capture-pane", "-p", "-t", target_});
  std::vector<std::string> rows;
  std::size_t start = 0;
  while (start < text.size() && static_cast<int>(rows.size()) < options_.rows) {
    const std::size_t end = text.find('\n', start);
    rows.push_back(trimRight(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Pads a short capture with empty rows, so a failed tmux call looks like a blank screen of the
  // right height. A negative height counts as 0 instead of turning into a huge size.
  rows.resize(static_cast<std::size_t>(std::max(options_.rows, 0)));
  return rows;
}

std::string TmuxSession::row(int number) {
  const std::vector<std::string> rows = screen();
  if (number < 1 || number > static_cast<int>(rows.size())) return "";
  return rows[static_cast<std::size_t>(number - 1)];
}

std::string TmuxSession::screenText() {
  std::string text;
  for (const std::string& r : screen()) text += r + "\n";
  return text;
}

std::string TmuxSession::screenWithAttributes() { return tmux({"capture-pane", "-p", "-e", "-t", target_}); }

bool TmuxSession::waitUntil(const std::function<bool(const std::vector<std::string>&)>& condition, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? options_.timeoutMs : timeoutMs);
  for (;;) {
    // The condition is tested before the deadline, so a timeout of 0 still looks at the screen
    // once.
    if (condition(screen())) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

// The text has to lie within one row. Trailing spaces are trimmed from rows, so text that ends in
// spaces may not match at the end of one.
bool TmuxSession::waitForText(std::string_view text, int timeoutMs) {
  return waitUntil(
      [&](const std::vector<std::string>& rows) {
        for (const std::string& r : rows)
          if (r.find(text) != std::string::npos) return true;
        return false;
      },
      timeoutMs);
}

// A screen that is still blank satisfies this at once, so first wait for something the program
// draws.
bool TmuxSession::waitForNoText(std::string_view text, int timeoutMs) {
  return waitUntil(
      [&](const std::vector<std::string>& rows) {
        for (const std::string& r : rows)
          if (r.find(text) != std::string::npos) return false;
        return true;
      },
      timeoutMs);
}

// Compares captures with their attributes, so a change of colour alone also restarts the quiet
// time. A cursor that merely moves does not show in the capture and does not count as a change.
bool TmuxSession::waitStable(int quietMs, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? options_.timeoutMs : timeoutMs);
  std::string last = screenWithAttributes();
  auto quietSince = Clock::now();
  for (;;) {
    std::this_thread::sleep_for(kPollInterval);
    const std::string now = screenWithAttributes();
    if (now != last) {
      last = now;
      quietSince = Clock::now();
    } else if (Clock::now() - quietSince >= std::chrono::milliseconds(quietMs)) {
      return true;
    }
    if (Clock::now() >= deadline) return false;
  }
}

// The wrapper renames a finished file to this name, so once it exists its content is complete.
bool TmuxSession::exited() { return access(file("status").c_str(), F_OK) == 0; }

bool TmuxSession::waitExit(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? options_.timeoutMs : timeoutMs);
  for (;;) {
    if (exited()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

int TmuxSession::exitStatus() {
  if (!exited()) return -1;
  return std::atoi(readFile("status").c_str());
}

std::string TmuxSession::stderrText() { return readFile("stderr"); }

std::string TmuxSession::sttyAfterExit() { return readFile("stty"); }

pid_t TmuxSession::programPid() {
  // After the status file appears the wrapper's child is its closing sleep, which must not be
  // taken for the program.
  if (panePid_ <= 0 || exited()) return 0;
  // The program is the wrapper shell's child.
  const auto deadline = Clock::now() + std::chrono::milliseconds(options_.timeoutMs);
  for (;;) {
    if (DIR* proc = opendir("/proc")) {
      pid_t found = 0;
      while (dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        // The name in parentheses may itself hold spaces and parentheses, so the last ')' is the
        // one that counts: "42 (a) b) S 7" leaves "S 7", state S and parent 7. A process that
        // vanished meanwhile gives an empty line and is skipped.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        fields >> state >> parent;
        if (parent == panePid_ && state != "Z") {
          found = pid;
          break;
        }
      }
      closedir(proc);
      if (found > 0) return found;
    }
    // No child yet can mean that the wrapper has not started the program, so the search repeats
    // until the deadline.
    if (exited() || Clock::now() >= deadline) return 0;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool TmuxSession::signal(int number) {
  const pid_t pid = programPid();
  // The test for pid > 0 matters: kill with 0 would signal the test's own process group.
  return pid > 0 && kill(pid, number) == 0;
}

void TmuxSession::resize(int columns, int rows) {
  // screen() cuts and pads to options_.rows, so the stored size has to follow the window.
  options_.columns = columns;
  options_.rows = rows;
  tmux({"resize-window", "-t", "orvex:0", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TmuxSession::paneFormat(std::string_view format) {
  return trimRight(tmux({"display-message", "-p", "-t", target_, std::string(format)}));
}

// The pipe's command is run by a shell, hence the quoted path. -o opens a pipe just when the pane
// has none, so a second call starts no second log.
void TmuxSession::logOutput(const std::string& path) {
  tmux({"pipe-pane", "-o", "-t", target_, "cat >> " + shellQuote(path)});
}

std::string TmuxSession::restoreReport() {
  return "alternate screen: " + paneFormat("#{alternate_on}") + ", cursor visible: " + paneFormat("#{cursor_flag}") +
         ", stty: " + sttyAfterExit();
}

bool TmuxSession::terminalRestored() {
  // The modes are recorded after the program ends, so there is nothing to judge before that. The
  // wrapper's sleep keeps the pane alive for the two format queries.
  if (!exited()) return false;
  const std::string stty = sttyAfterExit();
  return paneFormat("#{alternate_on}") == "0" && paneFormat("#{cursor_flag}") == "1" && hasFlag(stty, "echo") &&
         hasFlag(stty, "icanon") && hasFlag(stty, "isig") && hasFlag(stty, "icrnl") && hasFlag(stty, "opost");
}

std::string TmuxSession::terminalModes() {
  const std::string tty = paneFormat("#{pane_tty}");
  if (tty.empty()) return "";
  // stty normally asks about its standard input, which runProgram points at /dev/null, so the
  // pane's tty is named with -F.
  return runProgram({"stty", "-a", "-F", tty}, nullptr);
}

bool TmuxSession::waitForModes(std::string_view flag, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? options_.timeoutMs : timeoutMs);
  for (;;) {
    // Flags match as whole words, so "icanon" and "-icanon" are different conditions to wait for.
    if (hasFlag(terminalModes(), flag)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace orvex::test
