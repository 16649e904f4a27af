#pragma once
// Runs a program in a real terminal for end-to-end tests: a detached tmux
// session on a private server (its own socket in a temporary directory, so a
// user's tmux is never touched and tests can run in parallel). Every wait is
// bounded; the session is always killed when the object goes.
//
//   #include "tests/tmux_harness.h"
//   using orvex::test::TmuxOptions;
//   using orvex::test::TmuxSession;
//
//   if (!TmuxSession::available()) GTEST_SKIP() << "tmux not installed";
//   TmuxSession s({"/path/to/diskmon"}, TmuxOptions().size(80, 25).env("HOME", home));
//   ASSERT_TRUE(s.waitForText("TAMBOR Disk Monitor")) << s.screenText();
//   s.sendKeys({"Down", "Down", "F1"});   // tmux key names (below)
//   s.sendText("game.prg");               // typed literally
//   s.sendBytes("\x1b[1~");               // raw bytes, as a terminal would send them
//   ASSERT_TRUE(s.waitStable());
//   EXPECT_EQ(s.row(2).substr(39, 25), "TAMBOR Disk Monitor V1.00");  // rows count from 1
//   s.sendKeys({"Escape"});
//   ASSERT_TRUE(s.waitExit());
//   EXPECT_EQ(s.exitStatus(), 0);
//   EXPECT_TRUE(s.terminalRestored()) << s.restoreReport();
//
// Key names are tmux's: Up Down Left Right Home End PageUp PageDown (or PPage
// NPage) IC DC BSpace Enter Escape Tab BTab Space F1..F12, C-x for Ctrl, M-x
// for Alt. What tmux sends for them depends on the terminal mode the program
// set, as with a real terminal. Screen rows are UTF-8 (the terminal's view of
// the code page 437 characters) with trailing spaces removed.
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvex::test {

struct TmuxOptions {
  int columns = 80;
  int rows = 25;
  // Set in the program's environment (LANG=C.UTF-8 and TERM are set unless given here).
  std::vector<std::pair<std::string, std::string>> environment;
  std::string workingDirectory;  // empty: the test's own
  std::string term;              // empty: tmux-256color when its terminfo exists, else screen
  bool captureStderr = true;     // the program's standard error goes to stderrText(), not the screen
  int timeoutMs = 5000;          // default bound of every wait

  TmuxOptions& size(int newColumns, int newRows) {
    columns = newColumns;
    rows = newRows;
    return *this;
  }
  TmuxOptions& env(std::string name, std::string value) {
    environment.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  TmuxOptions& directory(std::string path) {
    workingDirectory = std::move(path);
    return *this;
  }
};

class TmuxSession {
 public:
  // Starts `command` (program and arguments, run directly, no shell) in a new
  // session of the given size. Check started() or just wait for its screen.
  explicit TmuxSession(std::vector<std::string> command, TmuxOptions options = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // True when a tmux program is on the PATH.
  static bool available();
  bool started() const { return started_; }

  // Input.
  void sendKeys(const std::vector<std::string>& keyNames);
  void sendText(std::string_view text);
  void sendBytes(std::string_view bytes);

  // The screen now: exactly `rows` rows, rows[0] is row 1.
  std::vector<std::string> screen();
  std::string row(int number);  // 1-based; "" outside the screen
  std::string screenText();     // the rows joined with '\n'
  // The screen with the terminal's colour and attribute sequences (tmux capture-pane -e).
  std::string screenWithAttributes();

  // Waits (bounded; -1 means options.timeoutMs) until the condition holds on the screen.
  bool waitUntil(const std::function<bool(const std::vector<std::string>&)>& condition, int timeoutMs = -1);
  bool waitForText(std::string_view text, int timeoutMs = -1);
  bool waitForNoText(std::string_view text, int timeoutMs = -1);
  // Waits until the screen has not changed for `quietMs`.
  bool waitStable(int quietMs = 150, int timeoutMs = -1);

  // The program.
  bool exited();
  bool waitExit(int timeoutMs = -1);
  int exitStatus();          // -1 while running; 128 + N after signal N, as the shell says
  std::string stderrText();  // the program's standard error (with captureStderr)
  pid_t programPid();        // its process id, 0 when it has ended
  bool signal(int number);   // sends a signal to the program
  void resize(int columns, int rows);

  // The pane's terminal modes now (stty -a on its tty), and a wait until one
  // flag shows: waitForModes("-icanon") waits until the program reads keys
  // one at a time, so that a key sent next is not echoed as a line.
  std::string terminalModes();
  bool waitForModes(std::string_view flag, int timeoutMs = -1);

  // The terminal after the program ended: not in the alternate screen, cursor
  // visible, echo and line editing on (stty -a run in the same pane afterwards).
  bool terminalRestored();
  std::string restoreReport();  // what terminalRestored looked at
  std::string sttyAfterExit();

  // Copies every byte the program writes to the terminal into `path` from now on.
  void logOutput(const std::string& path);
  // A tmux format of the pane, e.g. "#{alternate_on}", "#{cursor_x}".
  std::string paneFormat(std::string_view format);
  // Runs tmux on this session's server; gives its standard output.
  std::string tmux(const std::vector<std::string>& arguments, int* status = nullptr);

 private:
  std::string file(const char* name) const;
  std::string readFile(const char* name) const;

  TmuxOptions options_;
  std::string directory_;  // private: socket, wrapper, status files
  std::string socket_;
  std::string target_;
  bool started_ = false;
  pid_t panePid_ = 0;
};

}  // namespace orvex::test
