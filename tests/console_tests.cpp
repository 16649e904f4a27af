// The console without a terminal: the grid, the key decoder, standard output,
// line input and the pause key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/line/console_keys.h"
#include "platform/names/cp437.h"
#include "platform/screen/console.h"
#include "platform/screen/console_testing.h"

namespace {

using console::Cell;
using console::Screen;

// Runs the console's grid, key decoder, standard output, line input and pause key on scripted data
// and compares cells, keys or bytes with fixed expectations. Grid tests write into a Screen value
// and read it back; decoder tests pass tables of byte strings to decodeKey and decodeKeys. Output
// and input tests either hook a local string into the console or fork a child whose standard
// descriptors are a pipe or pseudo-terminal. The hooks hold pointers to locals, so a test that
// sets one passes nullptr again before it ends. Extended keys are two bytes, zero and then the
// scan code, so ext(72) is the up arrow.
std::string ext(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

// ------------------------------------------------------------------ grid ---

TEST(ConsoleGrid, ClearScreenFillsInCurrentColoursAndHomesTheCursor) {
  Screen screen;
  // A new Screen starts at row 1, column 1, so the cursor must be moved first or the homing checks
  // below would prove nothing.
  console::setCursor(screen, 10, 10);
  console::writeText(screen, "junk");
  console::setColours(screen, 4, 1);
  console::clearScreen(screen);
  // ASSERT stops at the first wrong cell; EXPECT could report a failure for each of the 2,000
  // cells.
  for (int row = 1; row <= console::kRows; ++row)
    for (int column = 1; column <= console::kColumns; ++column)
      ASSERT_EQ(console::cellAt(screen, row, column), (Cell{' ', 4, 1})) << row << "," << column;
  EXPECT_EQ(screen.row, 1);
  EXPECT_EQ(screen.column, 1);
}

// One write and its outcome. Rows and columns count from 1.
struct WriteCase {
  const char* name;
  int row, column;  // where writing starts
  std::string text;
  // Passed on to writeText: when true, the position goes to column 1 of the next row after the
  // text, scrolling if that row would be 26.
  bool lineEnd;
  int endRow, endColumn;                                    // write position afterwards
  // Each entry is ((row, column), character). Only the listed cells are checked, so a case must
  // name those that would show its mistake.
  std::vector<std::pair<std::pair<int, int>, char>> cells;  // cells expected afterwards
};

class ConsoleWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(ConsoleWrite, PlacesCellsAndMovesThePosition) {
  const WriteCase& c = GetParam();
  Screen screen;
  console::setColours(screen, 7, 0);
  console::clearScreen(screen);
  // Markers in rows 24 and 1 make scrolling visible. After one scroll "row1" has gone and "row24"
  // stands in row 23; without a scroll both are still in place.
  console::setCursor(screen, 24, 1);
  console::writeText(screen, "row24");
  console::setCursor(screen, 1, 1);
  console::writeText(screen, "row1");
  console::setColours(screen, 14, 1);
  console::setCursor(screen, c.row, c.column);
  console::writeText(screen, c.text, c.lineEnd);
  EXPECT_EQ(screen.row, c.endRow);
  EXPECT_EQ(screen.column, c.endColumn);
  // The cast matches readCell's character codes from 0 to 255: where char is signed, a plain 0xC4
  // would compare as -60. Colours are not compared here.
  for (const auto& [place, character] : c.cells)
    EXPECT_EQ(console::readCell(screen, place.first, place.second), static_cast<unsigned char>(character))
        << place.first << "," << place.second;
}

// In wraps_after_column_80, x and y fill columns 79 and 80 of row 3, z goes to row 4, column 1,
// and the position ends at column 2. In last_cell_never_scrolls, b lands in column 80 and c
// overwrites it, since the position stays there; both row markers remain. A line end on row 25
// does scroll: "end" moves up to row 24. The code 0 text is built with an explicit length because
// a string made from a plain literal would stop at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleWrite,
    testing::Values(
        WriteCase{"plain", 5, 10, "abc", false, 5, 13, {{{5, 10}, 'a'}, {{5, 12}, 'c'}, {{5, 13}, ' '}}},
        WriteCase{"line_end", 5, 10, "abc", true, 6, 1, {{{5, 12}, 'c'}}},
        WriteCase{"wraps_after_column_80", 3, 79, "xyz", false, 4, 2, {{{3, 79}, 'x'}, {{3, 80}, 'y'}, {{4, 1}, 'z'}}},
        WriteCase{"last_cell_never_scrolls",
                  25,
                  79,
                  "abc",
                  false,
                  25,
                  80,
                  {{{25, 79}, 'a'}, {{25, 80}, 'c'}, {{1, 1}, 'r'}, {{24, 1}, 'r'}}},
        WriteCase{"line_end_on_row_25_scrolls",
                  25,
                  1,
                  "end",
                  true,
                  25,
                  1,
                  {{{1, 1}, ' '}, {{23, 1}, 'r'}, {{24, 1}, 'e'}, {{25, 1}, ' '}}},
        WriteCase{"code_0_is_stored", 2, 2, std::string("a\0b", 3), false, 2, 5, {{{2, 3}, '\0'}, {{2, 4}, 'b'}}},
        WriteCase{"control_bytes_are_characters",
                  2,
                  2,
                  "\r\n\x1b",
                  false,
                  2,
                  5,
                  {{{2, 2}, '\r'}, {{2, 3}, '\n'}, {{2, 4}, '\x1b'}}}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(ConsoleGrid, WritesCarryTheCurrentColoursAndScrolledRowIsBlankInThem) {
  Screen screen;
  console::setColours(screen, 15, 4);
  console::setCursor(screen, 25, 1);
  // The line end scrolls x from row 25 to row 24 and leaves the position at row 25, column 1,
  // where y is written below.
  console::writeText(screen, "x", true);
  EXPECT_EQ(console::cellAt(screen, 24, 1), (Cell{'x', 15, 4}));
  EXPECT_EQ(console::cellAt(screen, 25, 1), (Cell{' ', 15, 4}));
  // Changes one half of the colour pair; background 4 has to survive for the last check.
  console::setForeground(screen, 3);
  console::writeText(screen, "y");
  EXPECT_EQ(console::cellAt(screen, 25, 1), (Cell{'y', 3, 4}));
}

TEST(ConsoleGrid, PositionsAndColoursStayInRange) {
  Screen screen;
  // Positions are clamped to the nearest edge, each coordinate by itself: 0 becomes 1 and 200
  // becomes 80.
  console::setCursor(screen, 0, 200);
  EXPECT_EQ(screen.row, 1);
  EXPECT_EQ(screen.column, 80);
  console::setCursor(screen, 99, -3);
  EXPECT_EQ(screen.row, 25);
  EXPECT_EQ(screen.column, 1);
  // Colours are reduced rather than clamped: 31 keeps its low four bits, 15, and 9 its low three,
  // 1. Clamping would not turn 9 into 1.
  console::setColours(screen, 31, 9);
  EXPECT_EQ(screen.foreground, 15);
  EXPECT_EQ(screen.background, 1);
  // Reads outside the grid are not clamped as the cursor is. They give a default Cell, or a blank
  // from readCell, and not the contents of the nearest cell.
  EXPECT_EQ(console::cellAt(screen, 26, 1), Cell{});
  EXPECT_EQ(console::cellAt(screen, 1, 81), Cell{});
  EXPECT_EQ(console::readCell(screen, 0, 0), ' ');
}

TEST(ConsoleGrid, RowTextReadsAColumnRange) {
  Screen screen;
  console::setCursor(screen, 7, 3);
  console::writeText(screen, "hello");
  EXPECT_EQ(console::rowText(screen, 7, 3, 7), "hello");
  EXPECT_EQ(console::rowText(screen, 7).size(), 80u);
  // The range -5 to 4 becomes 1 to 4: two blanks, then h from column 3 and e from column 4. The
  // result is therefore shorter than the range asked for.
  EXPECT_EQ(console::rowText(screen, 7, -5, 4), "  he");  // clamped to the screen
}

TEST(ConsoleGrid, KeysOfAConsoleShowTheGridFirst) {
  console::HeadlessTerminal terminal;
  terminal.keys = {"a", ext(72)};
  console::Console con;
  // The console gets a plain pointer to a local, so the terminal is declared first and outlives
  // it.
  con.terminal = &terminal;
  console::writeText(con.screen, "shown");
  EXPECT_EQ(console::keyNoWait(con), "a");
  EXPECT_EQ(terminal.showCount, 1);
  EXPECT_EQ(console::rowText(terminal.shown, 1, 1, 5), "shown");
  // Written after the first key was taken, so this text can reach the terminal only if waitKey
  // shows the grid too.
  console::writeText(con.screen, "!");
  EXPECT_EQ(console::waitKey(con), ext(72));
  EXPECT_EQ(console::rowText(terminal.shown, 1, 1, 6), "shown!");
  // With the script used up, the two calls differ: keyNoWait reports no key as an empty string,
  // while waitKey throws, so a test cannot hang waiting for input.
  EXPECT_EQ(console::keyNoWait(con), "");
  EXPECT_THROW(console::waitKey(con), console::KeysExhausted);
}

// ----------------------------------------------------------- key decoder ---

struct KeyCase {
  // Becomes part of the test's name, so it must be unique in the table and use only letters,
  // digits and underscores.
  const char* name;
  std::string bytes;
  // The keys expected, in order. An empty list means that the bytes are consumed without giving
  // any key.
  std::vector<std::string> keys;
};

class ConsoleKeyDecoder : public testing::TestWithParam<KeyCase> {};

TEST_P(ConsoleKeyDecoder, GivesThePcKeyTexts) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(console::decodeKeys(c.bytes), c.keys);
}

// The same bytes arriving one at a time, as a slow line delivers them, give the same keys.
TEST_P(ConsoleKeyDecoder, GivesTheSameKeysWhenBytesTrickleIn) {
  const KeyCase& c = GetParam();
  std::vector<std::string> keys;
  std::string pending;
  for (const char byte : c.bytes) {
    pending += byte;
    // One byte can release more than one key. ESC ESC has to wait, as it may begin an Alt+arrow
    // sequence; when q follows, the first pass gives Escape and the second takes ESC q as Alt+Q.
    for (;;) {
      const console::KeyDecoding d = console::decodeKey(pending, false);
      // Length 0 means that the bytes may still grow into something longer. They stay in pending
      // until the next byte arrives.
      if (d.length == 0) break;
      // An empty key with a length above 0 is a swallowed sequence: it is removed from pending but
      // not recorded.
      if (!d.key.empty()) keys.push_back(d.key);
      pending.erase(0, d.length);
    }
  }
  // No more bytes will come, so what is still waiting is settled now: a lone ESC becomes Escape
  // and half a sequence gives nothing.
  for (const std::string& key : console::decodeKeys(pending)) keys.push_back(key);
  EXPECT_EQ(keys, c.keys);
}

const std::string kEsc = "\x1b";

// A hex escape takes in every hex digit after it, so literals are split where such a character
// follows: "\x1b" "F" is ESC and F, while "\x1bF" would be read as one number. In the xterm
// sequences the number after the semicolon is the modifier, 2 for Shift, 3 for Alt and 5 for Ctrl,
// so ESC [1;5D is Ctrl+Left. Different spellings of one key must agree: Home arrives as ESC [H,
// ESC OH, ESC [1~ or ESC [7~ and is ext(71) each time.
INSTANTIATE_TEST_SUITE_P(
    Terminals, ConsoleKeyDecoder,
    testing::Values(
        // xterm, normal and application cursor mode
        KeyCase{"xterm_arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {ext(72), ext(80), ext(77), ext(75)}},
        KeyCase{"xterm_application_arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {ext(72), ext(80), ext(77), ext(75)}},
        KeyCase{"xterm_home_end", "\x1b[H\x1b[F\x1bOH\x1bOF", {ext(71), ext(79), ext(71), ext(79)}},
        KeyCase{"xterm_editing_keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {ext(82), ext(83), ext(73), ext(81)}},
        KeyCase{"xterm_f1_to_f4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {ext(59), ext(60), ext(61), ext(62)}},
        KeyCase{"xterm_f5_to_f12",
                "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
                {ext(63), ext(64), ext(65), ext(66), ext(67), ext(68), ext(133), ext(134)}},
        KeyCase{"xterm_ctrl_arrows", "\x1b[1;5D\x1b[1;5C\x1b[1;5A\x1b[1;5B", {ext(115), ext(116), ext(141), ext(145)}},
        KeyCase{"xterm_alt_arrows", "\x1b[1;3A\x1b[1;3B\x1b[1;3D\x1b[1;3C", {ext(152), ext(160), ext(155), ext(157)}},
        KeyCase{"xterm_modified_editing_keys",
                "\x1b[3;5~\x1b[5;5~\x1b[6;5~\x1b[1;5H\x1b[1;5F",
                {ext(147), ext(132), ext(118), ext(119), ext(117)}},
        KeyCase{
            "xterm_modified_f_keys", "\x1b[1;2P\x1b[1;5Q\x1b[15;3~\x1b[24;2~", {ext(84), ext(95), ext(108), ext(136)}},
        KeyCase{"xterm_shift_tab", "\x1b[Z", {ext(15)}},
        // tmux and screen
        KeyCase{"tmux_home_end", "\x1b[1~\x1b[4~", {ext(71), ext(79)}},
        // the Linux console
        KeyCase{"linux_f1_to_f5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {ext(59), ext(60), ext(61), ext(62), ext(63)}},
        // rxvt
        KeyCase{"rxvt_home_end", "\x1b[7~\x1b[8~", {ext(71), ext(79)}},
        KeyCase{"rxvt_f1_to_f4", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {ext(59), ext(60), ext(61), ext(62)}},
        KeyCase{"rxvt_ctrl_arrows", "\x1bOd\x1bOc\x1bOa\x1bOb", {ext(115), ext(116), ext(141), ext(145)}},
        KeyCase{"rxvt_shift_arrows", "\x1b[a\x1b[d", {ext(72), ext(75)}},
        KeyCase{"rxvt_modified_tilde_keys", "\x1b[5^\x1b[3^\x1b[2$\x1b[7@", {ext(132), ext(147), ext(82), ext(119)}},
        KeyCase{"rxvt_alt_cursor_keys", "\x1b\x1b[A\x1b\x1bOB", {ext(152), ext(160)}},
        KeyCase{"keypad_application_mode", "\x1bOM\x1bOp\x1bOy\x1bOk\x1bOm\x1bOn", {"\r", "0", "9", "+", "-", "."}},
        // plain bytes
        KeyCase{"enter_backspace_tab", "\r\x7f\x08\t", {"\r", "\x08", "\x08", "\t"}},
        KeyCase{"control_letters", "\x04\x06\x14\x15\x03", {"\x04", "\x06", "\x14", "\x15", "\x03"}},
        KeyCase{"ctrl_space", std::string(1, '\0'), {ext(3)}},
        KeyCase{"alt_letters_and_digits",
                "\x1bx\x1b"
                "F\x1b"
                "1\x1b"
                "0\x1b-",
                {ext(45), ext(33), ext(120), ext(129), ext(130)}},
        KeyCase{"alt_backspace_and_enter", "\x1b\x7f\x1b\r", {ext(14), ext(28)}},
        KeyCase{"utf8_typed_to_cp437", "\xc3\xa9\xe2\x94\x80\xc3\x9f", {"\x82", "\xc4", "\xe1"}},
        KeyCase{"utf8_without_cp437_form_dropped",
                "a\xe2\x82\xac"
                "b",
                {"a", "b"}},
        KeyCase{"invalid_utf8_dropped",
                "a\xff\x80"
                "b\xc3",
                {"a", "b"}},
        // what must never arrive as Escape
        KeyCase{"unknown_tilde_keys_swallowed", "\x1b[25~\x1b[99~x\x1b[1;5~", {"x", ext(119)}},
        KeyCase{"reports_and_focus_swallowed", "\x1b[?1;2c\x1b[I\x1b[O\x1b[E\x1bOE\x1b[G", {}},
        KeyCase{"mouse_reports_swallowed", "\x1b[<0;10;5M\x1b[M !!q", {"q"}},
        KeyCase{"bracketed_paste_marks_swallowed", "\x1b[200~hi\x1b[201~", {"h", "i"}},
        KeyCase{"half_sequence_at_the_end_swallowed", "a\x1b[1;5", {"a"}},
        KeyCase{"broken_sequence_ends_at_a_control_byte", "\x1b[1\x03", {"\x03"}},
        KeyCase{"overlong_sequence_swallowed", "\x1b[" + std::string(100, '1') + "~z", {"z"}},
        KeyCase{"alt_with_unmapped_character_swallowed", "\x1b\x04\x1b\xc3\xa9", {}},
        KeyCase{"lone_escape", kEsc, {kEsc}}, KeyCase{"escape_then_escape", kEsc + kEsc, {kEsc, kEsc}},
        KeyCase{"escape_escape_then_letter", kEsc + kEsc + "q", {kEsc, ext(16)}},
        // bursts and pastes keep every key, in order
        KeyCase{"burst_of_keys", "\x1b[A\x1b[Bq\x1b[1~\r\x1bOP", {ext(72), ext(80), "q", ext(71), "\r", ext(59)}},
        KeyCase{
            "pasted_text", "Hello, World!\r", {"H", "e", "l", "l", "o", ",", " ", "W", "o", "r", "l", "d", "!", "\r"}}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(ConsoleKeyDecoderWaiting, EscapeWaitsForTheRestOfASequence) {
  // The second argument says whether the wait is over. With false, an unfinished start consumes
  // nothing, and this holds for a cut UTF-8 character (E2 94) as well as for escape sequences.
  EXPECT_EQ(console::decodeKey("\x1b", false).length, 0u);
  EXPECT_EQ(console::decodeKey("\x1b[", false).length, 0u);
  EXPECT_EQ(console::decodeKey("\x1b[1;", false).length, 0u);
  EXPECT_EQ(console::decodeKey("\x1bO", false).length, 0u);
  EXPECT_EQ(console::decodeKey("\xe2\x94", false).length, 0u);
  // Once the delay has passed: a lone ESC is Escape, half a sequence is dropped.
  EXPECT_EQ(console::decodeKey("\x1b", true).key, "\x1b");
  // All four bytes are consumed though no key results; a length of 0 here would leave a reading
  // loop stuck on them.
  const console::KeyDecoding half = console::decodeKey("\x1b[1;", true);
  EXPECT_EQ(half.length, 4u);
  EXPECT_EQ(half.key, "");
  EXPECT_EQ(console::decodeKey("\x1bO", true).key, ext(24));  // Alt+Shift+O
  // True for ESC followed by [ or O, also behind a second ESC. A lone ESC does not count, nor does
  // a bracket after an ordinary letter.
  EXPECT_TRUE(console::sequenceStarted("\x1b["));
  EXPECT_TRUE(console::sequenceStarted("\x1b\x1bO"));
  EXPECT_FALSE(console::sequenceStarted("\x1b"));
  EXPECT_FALSE(console::sequenceStarted("a["));
}

// The wait after a lone ESC follows ESCDELAY as ncurses reads it.
struct EscapeDelayCase {
  // The setting's text; nullptr stands for a variable that is not set, as getenv reports it.
  const char* setting;
  int milliseconds;
};

class EscapeDelay : public ::testing::TestWithParam<EscapeDelayCase> {};

TEST_P(EscapeDelay, FollowsTheSetting) {
  EXPECT_EQ(console::escapeDelayMs(GetParam().setting), GetParam().milliseconds);
}

// The whole text has to be a number in range, otherwise the delay is 50: "25ms", "-5" and a value
// too large for an int all fall back. Zero is a valid setting and not a missing one, and "0x19" is
// read as hexadecimal, 25.
INSTANTIATE_TEST_SUITE_P(Settings, EscapeDelay,
                         ::testing::Values(EscapeDelayCase{nullptr, 50}, EscapeDelayCase{"", 50},
                                           EscapeDelayCase{"25", 25}, EscapeDelayCase{"0", 0},
                                           EscapeDelayCase{"1000", 1000}, EscapeDelayCase{"0x19", 25},
                                           EscapeDelayCase{"-5", 50}, EscapeDelayCase{"25ms", 50},
                                           EscapeDelayCase{"fast", 50}, EscapeDelayCase{"99999999999", 50}));

// Every byte string decodes to keys without getting stuck or reading past its end.
TEST(ConsoleKeyDecoderWaiting, AlwaysMakesProgressOnArbitraryBytes) {
  // A fixed start value gives the same byte strings on every run, so a failure can be repeated.
  // The arithmetic is unsigned and wraps by definition.
  unsigned state = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    // From 0 to 11 bytes; the first round has 12345 % 12 = 9.
    const int length = static_cast<int>(state % 12);
    for (int i = 0; i < length; ++i) {
      state = state * 1103515245u + 12345u;
      // Mostly bytes that begin, continue or end sequences, so that random strings reach the
      // decoder's deeper branches.
      static const char kAlphabet[] = "\x1b[O;1~5AaZ\xc3\xa9\x7f\x00M<?$^";
      // The low bits of such a generator repeat after short periods, so the index comes from the
      // higher ones. sizeof less 1 drops only the closing zero; strlen would stop at the zero byte
      // inside the alphabet.
      bytes += kAlphabet[(state >> 16) % (sizeof kAlphabet - 1)];
    }
    std::string_view rest = bytes;
    int steps = 0;
    while (!rest.empty()) {
      // With true the decoder may not ask for more bytes, so each call has to consume something.
      const console::KeyDecoding d = console::decodeKey(rest, true);
      ASSERT_GT(d.length, 0u);
      ASSERT_LE(d.length, rest.size());
      rest.remove_prefix(d.length);
      ASSERT_LT(++steps, 100);
    }
    // Steps the generator once more, because a round of length 0 does not step it: the state would
    // stay the same and all later rounds would be empty too.
    state = state * 1103515245u + 12345u;
  }
}

// ------------------------------------------- standard output and line input ---

// Starts `body` in a child process.
pid_t startChild(const std::function<int()>& body) {
  // The child works on a copy of the test's memory, so only its exit status and what it writes to
  // descriptors reach the parent. _exit skips exit handlers and the flushing of inherited stdio
  // buffers, so a body must flush its own output.
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

// The exit status of a child.
int waitChild(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal gives 128 plus the signal number, as shells do: 139 for signal 11.
  // It cannot pass for a status of 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Returns only after the child has ended, so the body may write no more than the pipe or terminal
// can buffer. Larger output needs startChild, with the parent reading before it waits.
int inChild(const std::function<int()>& body) { return waitChild(startChild(body)); }

std::string readAll(int fd) {
  std::string out;
  char buffer[4096];
  // A pipe reports its end only when every write end is closed, so callers close their own copy
  // before reading.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

std::string allBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST(ConsoleStandardOutput, CaptureTakesTheBytesUnchanged) {
  std::string sink;
  // From here the bytes go into the string and not to descriptor 1. Zero bytes, "$" and line ends
  // must all arrive as they were written.
  console::captureStandardOutput(&sink);
  console::writeStandardOutput("A$B\n\r");
  console::writeStandardOutput(allBytes());
  console::flushStandardOutput();
  console::captureStandardOutput(nullptr);
  EXPECT_EQ(sink, "A$B\n\r" + allBytes());
}

TEST(ConsoleStandardOutput, PipeGetsTheBytesUnchanged) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pid_t child = startChild([&] {
    close(ends[0]);
    dup2(ends[1], STDOUT_FILENO);
    console::writeStandardOutput(allBytes());
    console::writeStandardOutput(std::string(100000, 'x'));  // more than one buffer's worth
    console::flushStandardOutput();
    return 0;
  });
  // The parent's copy of the write end has to go, or readAll would wait for ever after the child
  // has finished.
  close(ends[1]);
  // Reading comes before waitChild: the 100,256 bytes can exceed what a pipe holds, and the child
  // would then block in write while the parent waited for it to end.
  EXPECT_EQ(readAll(ends[0]), allBytes() + std::string(100000, 'x'));
  close(ends[0]);
  EXPECT_EQ(waitChild(child), 0);
}

// A pseudo-terminal in raw mode, so that what the program writes arrives unchanged.
struct PseudoTerminal {
  int master = -1;
  // Stays empty when any step of the setup fails; tests check it before using the terminal.
  std::string slaveName;
  PseudoTerminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slaveName = ptsname(master);
    // Opened just to set the modes. They belong to the terminal and not to this descriptor, so
    // they still hold when a child opens it again by name.
    const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    termios modes{};
    tcgetattr(slave, &modes);
    // Raw mode stops the terminal from turning "\n" into "\r\n" and from echoing typed bytes back
    // to the master.
    cfmakeraw(&modes);
    tcsetattr(slave, TCSANOW, &modes);
    close(slave);
  }
  // Closes the master end, so an object of this type must not be copied: the copy would close the
  // same descriptor again.
  ~PseudoTerminal() {
    if (master >= 0) close(master);
  }
};

TEST(ConsoleStandardOutput, TerminalGetsGlyphsAndLineEnds) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.slaveName.empty());
  const std::string shown = std::string("\x01\xc4\xb3", 3) + "a$\n\r\x1b[2J";
  const int status = inChild([&] {
    const int slave = open(pty.slaveName.c_str(), O_RDWR);
    dup2(slave, STDOUT_FILENO);
    console::writeStandardOutput(shown);
    console::flushStandardOutput();
    return 0;
  });
  EXPECT_EQ(status, 0);
  // Code 1 and ESC must come out as glyphs, so "\x1b[2J" is shown as text and does not clear the
  // screen. The line feed and carriage return stay control bytes.
  std::string expected = cp437::toUtf8(std::string("\x01\xc4\xb3", 3)) + "a$\n\r" + cp437::toUtf8("\x1b") + "[2J";
  std::string got;
  // One read may return only part of the output, so pieces are joined until the expected length is
  // there. A read that fails or gives nothing ends the loop, and the comparison then reports the
  // shortfall.
  while (got.size() < expected.size()) {
    char buffer[256];
    const ssize_t n = read(pty.master, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, expected);
}

TEST(ConsoleLineInput, ScriptGivesLinesWithoutLineEndsOrCaseChange) {
  std::string sink;
  // Covers three line endings: CR LF, LF alone, and the end of the text.
  std::string source = "game.prg\r\nSecond Line\nlast";
  console::captureStandardOutput(&sink);
  console::scriptLineInput(&source);
  EXPECT_EQ(console::lineInput("Name? "), "game.prg");
  EXPECT_EQ(console::lineInput(""), "Second Line");
  EXPECT_EQ(console::lineInput(""), "last");
  // A used-up script gives an empty line, just as a blank line would.
  EXPECT_EQ(console::lineInput(""), "");
  console::scriptLineInput(nullptr);
  console::captureStandardOutput(nullptr);
  // The prompt goes to standard output, but the scripted lines are not echoed there.
  EXPECT_EQ(sink, "Name? ");
}

TEST(ConsoleLineInput, PipeGivesBytesAndEndOfInputGivesWhatWasRead) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // The child cannot hand strings back through memory, so it sends what it read through this
  // second pipe.
  int results[2];
  ASSERT_EQ(pipe(results), 0);
  // Off a terminal the bytes stay as they are: no UTF-8 translation.
  const std::string input = "x\xc3\xa9y\nno line end";
  ASSERT_EQ(write(ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  // Closed before the fork, so the child inherits no write end and sees the end of input after the
  // last bytes.
  close(ends[1]);
  const int status = inChild([&] {
    dup2(ends[0], STDIN_FILENO);
    const std::string first = console::lineInput("");
    // The first call must leave the rest of the input for this one, which ends at the end of
    // input, not at a line feed.
    const std::string second = console::lineInput("");
    const std::string report = first + "|" + second;
    return write(results[1], report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0 : 1;
  });
  close(ends[0]);
  close(results[1]);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readAll(results[0]), "x\xc3\xa9y|no line end");
  close(results[0]);
}

TEST(ConsoleLineInput, TerminalTranslatesUtf8ToCp437) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.slaveName.empty());
  int results[2];
  ASSERT_EQ(pipe(results), 0);
  const std::string typed = "caf\xc3\xa9 \xe2\x94\x80\n";
  // Typed before the child exists; the bytes wait in the terminal until the child reads them.
  ASSERT_EQ(write(pty.master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  const int status = inChild([&] {
    const int slave = open(pty.slaveName.c_str(), O_RDWR);
    dup2(slave, STDIN_FILENO);
    const std::string line = console::lineInput("");
    return write(results[1], line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 1;
  });
  close(results[1]);
  EXPECT_EQ(status, 0);
  // On a terminal C3 A9 becomes the single byte 82 and E2 94 80 becomes C4, while the pipe test
  // above keeps its UTF-8 bytes.
  EXPECT_EQ(readAll(results[0]), "caf\x82 \xc4");
  close(results[0]);
}

TEST(ConsolePauseKey, ScriptGivesOneByteEachAndMinusOneWhenEmpty) {
  std::string keys = "q ";
  console::scriptPauseKeys(&keys);
  EXPECT_EQ(console::pauseKey(), 'q');
  EXPECT_EQ(console::pauseKey(), ' ');
  // -1 lies outside the byte values 0 to 255, so no key can be mistaken for it.
  EXPECT_EQ(console::pauseKey(), -1);
  console::scriptPauseKeys(nullptr);
}

TEST(ConsolePauseKey, WithoutATerminalGoesOnAtOnce) {
  const int status = inChild([] {
    // setsid works only in a process that leads no process group, which holds for a freshly forked
    // child.
    setsid();  // no controlling terminal any more
    return console::pauseKey() == -1 ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
