// The console in a real terminal: the demo program under tmux.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen/console.h"
#include "tests/tmux_harness.h"

namespace {

using orvex::test::TmuxOptions;
using orvex::test::TmuxSession;

const std::string kDemo = CONSOLE_DEMO;
const std::string kTooSmall(console::kTerminalTooSmall);

class ConsoleEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
};

// Starts the demo and waits for its screen.
void expectDemoShown(TmuxSession& s) {
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.waitForText("ORVEX console demo")) << s.screenText();
  ASSERT_TRUE(s.waitStable()) << s.screenText();
}

TEST_F(ConsoleEndToEnd, ShowsTheWholeGridOnAn80By25Terminal) {
  TmuxSession s({kDemo});
  expectDemoShown(s);
  const std::vector<std::string> rows = s.screen();
  EXPECT_EQ(
      rows[0], "┌" + [] {
        std::string line;
        for (int i = 0; i < 34; ++i) line += "─";
        return line;
      }() + "┐");
  EXPECT_TRUE(rows[1].starts_with("│ Line 01   ")) << rows[1];
  EXPECT_NE(rows[3].find("Box drawing: ┌─┐ │▒│ └─┘ ☺☻♥"), std::string::npos) << rows[3];
  EXPECT_NE(rows[21].find("└"), std::string::npos);
  EXPECT_EQ(rows[24], "ROW 25");
  // The dialog (15 on 4: PC red) and the list (on 1: PC blue) in the terminal's colours.
  const std::string attributes = s.screenWithAttributes();
  EXPECT_NE(attributes.find("41m"), std::string::npos) << "no red background";
  EXPECT_NE(attributes.find("44m"), std::string::npos) << "no blue background";
  EXPECT_EQ(s.paneFormat("#{alternate_on}"), "1");
  EXPECT_EQ(s.paneFormat("#{cursor_flag}"), "0");
}

// Past the grid a larger terminal stays grey on black, whatever colours the
// terminal has of its own.
TEST_F(ConsoleEndToEnd, ALargerTerminalIsBlackPastTheGrid) {
  TmuxSession s({kDemo}, TmuxOptions().size(100, 30));
  expectDemoShown(s);
  const std::string attributes = s.screenWithAttributes();
  const std::string firstRow = attributes.substr(0, attributes.find('\n'));
  EXPECT_NE(firstRow.rfind("40m"), std::string::npos) << firstRow;
  EXPECT_GT(firstRow.rfind("40m"), firstRow.rfind("44m")) << firstRow;
  EXPECT_EQ(firstRow.find("49m"), std::string::npos) << firstRow;
}

TEST_F(ConsoleEndToEnd, An80By24TerminalShowsRowsOneTo24) {
  TmuxSession s({kDemo}, TmuxOptions().size(80, 24));
  expectDemoShown(s);
  const std::vector<std::string> rows = s.screen();
  ASSERT_EQ(rows.size(), 24u);
  EXPECT_TRUE(rows[1].starts_with("│ Line 01   ")) << rows[1];
  EXPECT_EQ(s.screenText().find("ROW 25"), std::string::npos);
  s.sendKeys({"Down"});
  EXPECT_TRUE(s.waitForText("Key 1: DOWN")) << s.screenText();
}

TEST_F(ConsoleEndToEnd, ASmallTerminalShowsTheMessageUntilItIsLargeEnough) {
  TmuxSession s({kDemo}, TmuxOptions().size(60, 20));
  ASSERT_TRUE(s.waitForText(kTooSmall)) << s.screenText();
  // Keys typed while nothing can be seen are dropped.
  s.sendKeys({"Down", "a"});
  ASSERT_TRUE(s.waitStable());
  s.resize(80, 25);
  ASSERT_TRUE(s.waitForText("ORVEX console demo")) << s.screenText();
  EXPECT_EQ(s.row(25), "ROW 25");
  EXPECT_EQ(s.screenText().find("Key 1"), std::string::npos) << s.screenText();
  s.resize(79, 25);
  ASSERT_TRUE(s.waitForText(kTooSmall)) << s.screenText();
  s.resize(80, 24);
  ASSERT_TRUE(s.waitForText("ORVEX console demo")) << s.screenText();
  EXPECT_TRUE(s.row(2).starts_with("│ Line 01   ")) << s.row(2);
  // Escape still ends the program while the message is shown.
  s.resize(40, 10);
  ASSERT_TRUE(s.waitForText(kTooSmall.substr(0, 40))) << s.screenText();
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitExit());
  EXPECT_EQ(s.exitStatus(), 0);
}

struct KeyEcho {
  std::vector<std::string> tmuxKeys;  // named keys, or empty to send `bytes`
  std::string bytes;
  std::string shown;  // the name (or hex bytes) the demo echoes
};

// One session, every key in turn: each must be echoed as the next key, so a
// key lost, doubled or turned into Escape shows at once.
TEST_F(ConsoleEndToEnd, KeysArriveAsPcKeys) {
  const std::vector<KeyEcho> cases = {
      {{"Up"}, "", "UP"},         {{"Down"}, "", "DOWN"},     {{"Left"}, "", "LEFT"},   {{"Right"}, "", "RIGHT"},
      {{"PageUp"}, "", "PGUP"},   {{"PageDown"}, "", "PGDN"}, {{"DC"}, "", "DEL"},      {{"IC"}, "", "00 52"},
      {{"Home"}, "", "00 47"},    {{"End"}, "", "00 4F"},     {{"F1"}, "", "00 3B"},    {{"F5"}, "", "00 3F"},
      {{"F10"}, "", "00 44"},     {{"F12"}, "", "00 86"},     {{"BSpace"}, "", "BKSP"}, {{"Enter"}, "", "CR"},
      {{"Tab"}, "", "09"},        {{"C-d"}, "", "^D"},        {{"C-t"}, "", "^T"},      {{"C-c"}, "", "03"},
      {{"C-Right"}, "", "00 54"}, {{"C-Left"}, "", "DEL"},  // 0,115: its upper-cased second byte is Delete's
      {{"M-x"}, "", "00 2D"},     {{"q"}, "", "Q"},           {{}, "\x1b[1~", "00 47"},  // tmux and screen Home
      {{}, "\x1b[4~", "00 4F"},                                                          // and End
      {{}, "\x1b[[A", "00 3B"},                                                          // the Linux console's F1
      {{}, "\x1b[7~", "00 47"},                                                          // rxvt Home
      {{}, "\x1b[8~", "00 4F"},                                                          // rxvt End
      {{}, "\x1bOH", "00 47"},                             // xterm Home in application mode
      {{}, "\x1b[1;5C", "00 54"}, {{}, "\x1b[25~z", "Z"},  // unknown: swallowed, never Escape
      {{}, "\x1b[99;9Xy", "Y"},   {{}, "\xc3\xa9", "82"},  // typed UTF-8 arrives as CP437
  };
  TmuxSession s({kDemo});
  expectDemoShown(s);
  int count = 0;
  for (const KeyEcho& k : cases) {
    if (k.tmuxKeys.empty()) {
      s.sendBytes(k.bytes);
    } else {
      s.sendKeys(k.tmuxKeys);
    }
    const std::string expected = "Key " + std::to_string(++count) + ": " + k.shown;
    ASSERT_TRUE(s.waitUntil([&](const std::vector<std::string>& rows) {
      return rows[22].find(expected) != std::string::npos;
    })) << "expected \""
        << expected << "\", screen row 23: " << s.row(23);
  }
  EXPECT_FALSE(s.exited());
}

TEST_F(ConsoleEndToEnd, ABurstOfKeysAndAPasteArriveWholeAndInOrder) {
  TmuxSession s({kDemo});
  expectDemoShown(s);
  s.sendBytes("\x1b[B\x1b[B\x1b[B\x1b[A");  // three down, one up, in one write
  ASSERT_TRUE(s.waitForText("Key 4: UP")) << s.screenText();
  EXPECT_TRUE(s.waitForText("Line 03")) << s.screenText();
  s.sendKeys({"F"});
  s.sendText("hello, world 42");  // a paste into the field; the comma is not accepted
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitForText("Field: [HELLO WORLD 42]")) << s.screenText();
}

TEST_F(ConsoleEndToEnd, TheFieldShowsTheCursorWhereTypingGoes) {
  TmuxSession s({kDemo});
  expectDemoShown(s);
  s.sendKeys({"f"});
  s.sendText("abc");
  ASSERT_TRUE(s.waitUntil([](const std::vector<std::string>& rows) {
    return rows[9].find("ABC") != std::string::npos;
  })) << s.screenText();
  EXPECT_EQ(s.paneFormat("#{cursor_flag}"), "1");
  EXPECT_EQ(s.paneFormat("#{cursor_y},#{cursor_x}"), "9,51");  // row 10, column 52, counted from 0
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitForText("Field: [///ESCAPE]")) << s.screenText();
  EXPECT_FALSE(s.exited());
}

TEST_F(ConsoleEndToEnd, EscapeEndsAndGivesTheTerminalBack) {
  TmuxSession s({kDemo});
  expectDemoShown(s);
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitExit()) << s.screenText();
  EXPECT_EQ(s.exitStatus(), 0);
  EXPECT_TRUE(s.terminalRestored()) << s.restoreReport();
  EXPECT_EQ(s.stderrText(), "");
}

TEST_F(ConsoleEndToEnd, AnIllegalWindowEndsWithTheMessageAndStatusOne) {
  TmuxSession s({kDemo});
  expectDemoShown(s);
  s.sendKeys({"x"});
  ASSERT_TRUE(s.waitExit()) << s.screenText();
  EXPECT_EQ(s.exitStatus(), 1);
  EXPECT_EQ(s.stderrText(), "console_demo: ERROR #02: Illegal Window size\n");
  EXPECT_TRUE(s.terminalRestored()) << s.restoreReport();
}

struct Ending {
  const char* name;
  int signal;  // sent to the program; 0: the demo crashes by itself
};

class ConsoleEndings : public ConsoleEndToEnd, public testing::WithParamInterface<Ending> {};

TEST_P(ConsoleEndings, GiveTheTerminalBack) {
  // With the sanitizers, their fault handler comes after ours instead of replacing it.
  TmuxSession s({kDemo}, TmuxOptions().env("ASAN_OPTIONS", "allow_user_segv_handler=1"));
  expectDemoShown(s);
  s.sendKeys({"f"});  // in the field: cursor on, as a program mid-dialog
  ASSERT_TRUE(s.waitUntil([&](const std::vector<std::string>&) { return s.paneFormat("#{cursor_flag}") == "1"; }));
  if (GetParam().signal != 0) {
    ASSERT_TRUE(s.signal(GetParam().signal));
  } else {
    // Escape and "!" at once would read as Alt+!: leave the field first.
    s.sendKeys({"Escape"});
    ASSERT_TRUE(s.waitForText("Field: [///ESCAPE]")) << s.screenText();
    s.sendKeys({"!"});
  }
  ASSERT_TRUE(s.waitExit()) << s.screenText();
  EXPECT_NE(s.exitStatus(), 0);
  if (GetParam().signal != 0) {
    EXPECT_EQ(s.exitStatus(), 128 + GetParam().signal);
  }
  EXPECT_TRUE(s.terminalRestored()) << s.restoreReport();
}

INSTANTIATE_TEST_SUITE_P(Signals, ConsoleEndings,
                         testing::Values(Ending{"sigterm", SIGTERM}, Ending{"sighup", SIGHUP}, Ending{"sigint", SIGINT},
                                         Ending{"sigquit", SIGQUIT}, Ending{"sigabrt", SIGABRT}, Ending{"crash", 0}),
                         [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

TEST_F(ConsoleEndToEnd, PauseKeyReadsOneKeyWithoutEchoAndGivesTheTerminalBack) {
  TmuxSession s({kDemo, "--pause"});
  const auto pressAndExpect = [&](const std::string& key, const std::string& shown) {
    ASSERT_TRUE(s.waitForModes("-icanon")) << s.terminalModes();
    s.sendKeys({key});
    ASSERT_TRUE(s.waitForText(shown)) << s.screenText();
  };
  ASSERT_TRUE(s.waitForText("Press a key:")) << s.screenText();
  ASSERT_TRUE(s.waitForModes("-echo")) << s.terminalModes();
  pressAndExpect("x", "pause key 120");
  pressAndExpect("Up", "pause key 0");  // an extended key: its first character is 0, never Escape
  pressAndExpect("Escape", "pause key 27");
  pressAndExpect("C-c", "pause key 3");
  pressAndExpect("q", "done");
  ASSERT_TRUE(s.waitExit()) << s.screenText();
  EXPECT_EQ(s.exitStatus(), 0);
  EXPECT_EQ(s.screenText().find("Press a key: x"), std::string::npos) << "the key was echoed";
  EXPECT_TRUE(s.terminalRestored()) << s.restoreReport();
}

TEST_F(ConsoleEndToEnd, PauseKeyGivesTheTerminalBackOnSigterm) {
  TmuxSession s({kDemo, "--pause"});
  ASSERT_TRUE(s.waitForText("Press a key:")) << s.screenText();
  ASSERT_TRUE(s.waitForModes("-echo")) << s.terminalModes();
  ASSERT_TRUE(s.signal(SIGTERM));
  ASSERT_TRUE(s.waitExit());
  EXPECT_EQ(s.exitStatus(), 128 + SIGTERM);
  EXPECT_TRUE(s.terminalRestored()) << s.restoreReport();
}

struct TerminalType {
  const char* term;
  bool colours;
};

class ConsoleTerminalTypes : public ConsoleEndToEnd, public testing::WithParamInterface<TerminalType> {};

// Whatever the terminal type says, the screen, the keys and the restore are the same.
TEST_P(ConsoleTerminalTypes, ShowTheScreenAndGiveTheTerminalBack) {
  const std::string term = GetParam().term;
  if (std::system(("infocmp " + term + " >/dev/null 2>&1").c_str()) != 0) GTEST_SKIP() << "no terminfo for " << term;
  TmuxOptions options;
  options.term = term;
  TmuxSession s({kDemo}, options);
  expectDemoShown(s);
  EXPECT_TRUE(s.row(2).starts_with("│ Line 01   ")) << s.row(2);
  EXPECT_NE(s.row(4).find("┌─┐ │▒│ └─┘ ☺☻♥"), std::string::npos) << s.row(4);
  if (GetParam().colours) {
    EXPECT_NE(s.screenWithAttributes().find("41m"), std::string::npos) << "no red background";
  }
  s.sendKeys({"Down"});
  ASSERT_TRUE(s.waitForText("Key 1: DOWN")) << s.screenText();
  s.sendKeys({"Home"});
  ASSERT_TRUE(s.waitForText("Key 2: 00 47")) << s.screenText();
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitExit()) << s.screenText();
  EXPECT_EQ(s.exitStatus(), 0);
  EXPECT_TRUE(s.terminalRestored()) << s.restoreReport();
}

INSTANTIATE_TEST_SUITE_P(Types, ConsoleTerminalTypes,
                         testing::Values(TerminalType{"screen", true}, TerminalType{"xterm-256color", true},
                                         TerminalType{"xterm", true}, TerminalType{"linux", true},
                                         TerminalType{"rxvt", true}, TerminalType{"vt100", false}),
                         [](const testing::TestParamInfo<TerminalType>& info) {
                           std::string name = info.param.term;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

TEST_F(ConsoleEndToEnd, AnUnknownOrUselessTerminalTypeEndsWithAReport) {
  for (const std::string term : {"no-such-terminal", "dumb"}) {
    TmuxOptions options;
    options.term = term;
    TmuxSession s({kDemo}, options);
    ASSERT_TRUE(s.waitExit()) << term << "\n" << s.screenText();
    EXPECT_EQ(s.exitStatus(), 1) << term;
    EXPECT_NE(s.stderrText().find(term), std::string::npos) << s.stderrText();
    EXPECT_TRUE(s.terminalRestored()) << term << ": " << s.restoreReport();
  }
}

// True once the process has ended (gone, or a zombie nobody has reaped yet).
bool processEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Generous, since a loaded machine running the sanitizer build is slow to end it.
bool waitProcessEnded(pid_t pid) {
  for (int i = 0; i < 2000; ++i) {
    if (processEnded(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A terminal that goes away (its window closed) ends the program; it neither
// hangs nor spins, even when the hang-up signal is ignored.
TEST_F(ConsoleEndToEnd, TheTerminalGoingAwayEndsTheProgram) {
  for (const bool ignoreHangUp : {false, true}) {
    std::vector<std::string> command = {kDemo};
    if (ignoreHangUp) command = {"sh", "-c", "trap '' HUP; exec \"$0\"", kDemo};
    TmuxSession s(command);
    expectDemoShown(s);
    const pid_t pid = s.programPid();
    ASSERT_GT(pid, 0);
    s.tmux({"kill-server"});
    EXPECT_TRUE(waitProcessEnded(pid)) << (ignoreHangUp ? "with" : "without") << " SIGHUP ignored";
  }
}

// The check of a restored terminal is worth something: a program that leaves
// the terminal raw, without echo and in the alternate screen fails it.
TEST_F(ConsoleEndToEnd, ATerminalLeftBrokenIsSeen) {
  TmuxSession s({"sh", "-c", "stty raw -echo; printf '\\033[?1049h\\033[?25l'"});
  ASSERT_TRUE(s.waitExit());
  EXPECT_EQ(s.exitStatus(), 0);
  EXPECT_FALSE(s.terminalRestored()) << s.restoreReport();
  EXPECT_EQ(s.paneFormat("#{alternate_on}"), "1");
}

}  // namespace
