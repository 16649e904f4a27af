// The grid on a real terminal through ncursesw. Output goes through curses,
// which sends only what changed; keys are read as raw bytes and decoded in
// one place (console_keys), so every terminal's sequences come out the same
// and nothing unknown arrives as Escape.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>

// curses.h and term.h define macros that clash with ordinary names.
#undef lines
#undef columns

#include "platform/line/console_keys.h"
#include "platform/line/console_restore.h"
#include "platform/names/cp437.h"
#include "platform/program/program.h"
#include "platform/screen/console.h"

namespace console {
namespace {

// How long the rest of an escape sequence may take after "ESC [" or "ESC O",
// once a sequence has clearly begun (after a lone ESC: ESCDELAY).
constexpr int kSequenceDelayMs = 200;
constexpr int kMinimumRows = 24;

// PC colour numbers 0-7 (black, blue, green, cyan, red, magenta, brown, grey)
// in curses' numbering, where blue and red, cyan and brown trade places.
constexpr std::array<short, 8> kPcToCurses = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The write end of the pipe that wakes the key wait on SIGWINCH.
volatile int gResizeWake = -1;

void onResize(int) {
  const int savedErrno = errno;
  const char byte = 'R';
  if (gResizeWake >= 0) {
    [[maybe_unused]] const ssize_t ignored = write(gResizeWake, &byte, 1);
  }
  errno = savedErrno;
}

bool utf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The glyphs go out as UTF-8, so the character type must be a UTF-8 one.
void chooseUtf8Locale() {
  if (std::setlocale(LC_CTYPE, "") != nullptr && utf8Locale()) return;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
    if (std::setlocale(LC_CTYPE, name) != nullptr && utf8Locale()) return;
}

std::string terminfoString(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  return value;
}

[[noreturn]] void fail(const std::string& what) { throw dos::ProgramExit{1, what}; }

class CursesTerminal final : public Terminal {
 public:
  CursesTerminal();
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  void show(const Screen& screen) override;
  std::string keyNoWait() override { return nextKey(false); }
  std::string waitKey() override { return nextKey(true); }

 private:
  enum class Colours { none, eight, sixteen };

  void setUpColours();
  void setUpGlyphs();
  void paint();
  void showTooSmall();
  void onResizeSignal();
  bool readInput(int timeoutMs);
  std::string nextKey(bool block);
  cchar_t toCurses(const Cell& cell) const;
  void release();

  int fd_ = -1;        // the terminal, for reading and writing
  int wakeRead_ = -1;  // read end of the resize pipe
  int wakeWrite_ = -1;
  FILE* out_ = nullptr;  // curses' output stream (on fd_)
  FILE* in_ = nullptr;   // curses' input stream (a copy of fd_, never read by curses)
  SCREEN* curses_ = nullptr;
  termios saved_{};        // the terminal's modes before we came
  std::string oldLocale_;  // LC_CTYPE before we came
  Colours colours_ = Colours::none;
  std::array<wchar_t, 256> glyphs_{};
  std::string pending_;                           // bytes read but not yet decoded
  Screen last_;                                   // the grid as last shown
  std::array<Cell, kRows * kColumns> painted_{};  // what curses holds for each cell
  bool paintedValid_ = false;                     // false: repaint every cell
  bool tooSmall_ = false;                         // the message is shown instead of the grid
  int cursorState_ = -1;                          // curs_set state last sent
  int escapeDelayMs_ = kDefaultEscapeDelayMs;     // the wait after a lone ESC, as ESCDELAY sets it
};

CursesTerminal::CursesTerminal() : escapeDelayMs_(escapeDelayMs(std::getenv("ESCDELAY"))) {
  fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0 && isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1)
    fd_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd_ < 0) fail("Not a terminal: the screen needs one");
  if (tcgetattr(fd_, &saved_) != 0) {
    release();
    fail("Not a terminal: the screen needs one");
  }
  const char* locale = std::setlocale(LC_CTYPE, nullptr);
  oldLocale_ = locale != nullptr ? locale : "C";
  chooseUtf8Locale();

  restore::recordSignalActions();
  const int inputCopy = fcntl(fd_, F_DUPFD_CLOEXEC, 3);
  out_ = fdopen(fcntl(fd_, F_DUPFD_CLOEXEC, 3), "w");
  in_ = inputCopy >= 0 ? fdopen(inputCopy, "r") : nullptr;
  const char* type = std::getenv("TERM");
  if (out_ != nullptr && in_ != nullptr && type != nullptr && *type != '\0') curses_ = newterm(type, out_, in_);
  if (curses_ == nullptr) {
    release();
    fail(std::string("Terminal type not known: ") + (type != nullptr ? type : "(TERM not set)"));
  }
  set_term(curses_);
  if (terminfoString("cup").empty()) {
    release();
    fail(std::string("Terminal type cannot show a full screen: ") + type);
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  idlok(stdscr, FALSE);
  // Keys are read here, not by curses: no look for pending input during each update.
  typeahead(-1);
  leaveok(stdscr, TRUE);
  setUpGlyphs();  // first: the colours' blank cell is made of a glyph
  setUpColours();

  // What undoes our set-up when there is no time for curses to do it.
  const std::string resetBytes =
      terminfoString("sgr0") + terminfoString("cnorm") + terminfoString("rmkx") + terminfoString("rmcup");
  restore::arm(fd_, &saved_, resetBytes);

  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_ = pipeEnds[0];
    wakeWrite_ = pipeEnds[1];
    gResizeWake = wakeWrite_;
    struct sigaction action {};
    action.sa_handler = onResize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, nullptr);
  }
  curs_set(0);
  cursorState_ = 0;
  tooSmall_ = LINES < kMinimumRows || COLS < kColumns;
  if (tooSmall_) showTooSmall();
}

CursesTerminal::~CursesTerminal() { release(); }

void CursesTerminal::release() {
  if (curses_ != nullptr) {
    set_term(curses_);
    curs_set(1);
    endwin();
  }
  restore::disarm();
  gResizeWake = -1;
  if (fd_ >= 0) tcsetattr(fd_, TCSANOW, &saved_);
  if (curses_ != nullptr) delscreen(curses_);
  curses_ = nullptr;
  if (out_ != nullptr) fclose(out_);
  if (in_ != nullptr) fclose(in_);
  out_ = in_ = nullptr;
  for (int* fd : {&fd_, &wakeRead_, &wakeWrite_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  if (!oldLocale_.empty()) std::setlocale(LC_CTYPE, oldLocale_.c_str());
}

// The curses colour of a PC colour 0-15 on a terminal with 16 colours.
short cursesColour(int pc) { return static_cast<short>(kPcToCurses[pc & 7] + (pc >= 8 ? 8 : 0)); }

// Pair numbers for eight colours: 63 pairs at most, so grey on black (the
// terminal's usual colours) is pair 0 and black on black takes its number.
short eightColourPair(int fg, int bg) {
  if (fg == 7 && bg == 0) return 0;
  const int pair = fg * 8 + bg;
  return static_cast<short>(pair == 0 ? 7 * 8 : pair);
}

void CursesTerminal::setUpColours() {
  if (!has_colors() || start_color() == ERR) return;
  if (COLORS >= 16 && COLOR_PAIRS > 8 * 16) {
    colours_ = Colours::sixteen;
    for (int fg = 0; fg < 16; ++fg)
      for (int bg = 0; bg < 8; ++bg) init_pair(static_cast<short>(1 + fg * 8 + bg), cursesColour(fg), cursesColour(bg));
    // Every cell names its pair, so pair 0 can be the terminal's own colours:
    // curses' return to pair 0 after each update then costs one reset and
    // the default colours instead of those and two more colours. What curses
    // blanks itself (past the grid, the too-small message) stays grey on
    // black. Not where the terminal erases in the current colour (bce): there
    // curses would erase the grid's blanks another way.
    if (tigetflag(const_cast<char*>("bce")) <= 0) {
      use_default_colors();
      const cchar_t blank = toCurses(Cell{});
      wbkgrnd(stdscr, &blank);
    }
  } else if (COLOR_PAIRS >= 8 * 8) {
    colours_ = Colours::eight;  // bright foregrounds through bold
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    for (int fg = 0; fg < 8; ++fg)
      for (int bg = 0; bg < 8; ++bg)
        if (eightColourPair(fg, bg) != 0) init_pair(eightColourPair(fg, bg), kPcToCurses[fg], kPcToCurses[bg]);
  }
}

void CursesTerminal::setUpGlyphs() {
  for (int b = 0; b < 256; ++b) {
    const auto glyph = static_cast<wchar_t>(cp437::toUnicode(static_cast<unsigned char>(b)));
    // A glyph the locale cannot show in one cell would shift the rest of the row.
    glyphs_[b] = wcwidth(glyph) == 1 ? glyph : (b >= 0x20 && b < 0x7F ? static_cast<wchar_t>(b) : L'?');
  }
}

cchar_t CursesTerminal::toCurses(const Cell& cell) const {
  const int fg = cell.foreground & 15;
  const int bg = cell.background & 7;
  attr_t attributes = A_NORMAL;
  short pair = 0;
  switch (colours_) {
    case Colours::sixteen: pair = static_cast<short>(1 + fg * 8 + bg); break;
    case Colours::eight:
      pair = eightColourPair(fg & 7, bg);
      if (fg >= 8) attributes |= A_BOLD;
      break;
    case Colours::none:
      if (fg >= 8) attributes |= A_BOLD;
      if (bg == 7 || bg == 3) attributes |= A_REVERSE;  // the light backgrounds mark highlights
      break;
  }
  const wchar_t text[2] = {glyphs_[cell.character], L'\0'};
  cchar_t out{};
  setcchar(&out, text, attributes, pair, nullptr);
  return out;
}

void CursesTerminal::show(const Screen& screen) {
  last_ = screen;
  if (!tooSmall_) paint();
}

void CursesTerminal::paint() {
  const int rows = std::min(LINES, kRows);
  const int columns = std::min(COLS, kColumns);
  // Each run of changed cells goes to curses in one call, and a cell like the
  // one before it reuses its conversion: a full repaint is 2,000 cells.
  const auto unchanged = [this](std::size_t index) { return paintedValid_ && painted_[index] == last_.cells[index]; };
  std::array<cchar_t, kColumns> run;
  Cell converted{};
  cchar_t glyph = toCurses(converted);
  for (int r = 0; r < rows; ++r) {
    const std::size_t rowStart = static_cast<std::size_t>(r) * kColumns;
    for (int c = 0; c < columns;) {
      if (unchanged(rowStart + static_cast<std::size_t>(c))) {
        ++c;
        continue;
      }
      const int first = c;
      std::size_t length = 0;
      for (; c < columns && !unchanged(rowStart + static_cast<std::size_t>(c)); ++c) {
        const std::size_t index = rowStart + static_cast<std::size_t>(c);
        if (!(last_.cells[index] == converted)) {
          converted = last_.cells[index];
          glyph = toCurses(converted);
        }
        run[length++] = glyph;
        painted_[index] = converted;
      }
      mvwadd_wchnstr(stdscr, r, first, run.data(), static_cast<int>(length));
    }
  }
  paintedValid_ = true;
  const bool cursorShown = last_.cursorVisible && last_.row <= rows;
  if (static_cast<int>(cursorShown) != cursorState_) {
    curs_set(cursorShown ? 1 : 0);
    cursorState_ = cursorShown ? 1 : 0;
  }
  leaveok(stdscr, cursorShown ? FALSE : TRUE);
  if (cursorShown) wmove(stdscr, last_.row - 1, last_.column - 1);
  wnoutrefresh(stdscr);
  doupdate();
}

void CursesTerminal::showTooSmall() {
  werase(stdscr);
  mvwaddnstr(stdscr, 0, 0, kTerminalTooSmall.data(), std::min(COLS, static_cast<int>(kTerminalTooSmall.size())));
  if (cursorState_ != 0) curs_set(0);
  cursorState_ = 0;
  leaveok(stdscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
  paintedValid_ = false;
}

void CursesTerminal::onResizeSignal() {
  char drain[64];
  while (read(wakeRead_, drain, sizeof drain) > 0) {
  }
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) resizeterm(size.ws_row, size.ws_col);
  tooSmall_ = LINES < kMinimumRows || COLS < kColumns;
  if (tooSmall_) {
    showTooSmall();
    return;
  }
  // After a resize the terminal's contents are unknown: draw everything again.
  clearok(curscr, TRUE);
  werase(stdscr);
  paintedValid_ = false;
  paint();
}

// Waits up to `timeoutMs` (-1: no limit) for bytes and appends them to the
// pending ones. False when the time ran out.
bool CursesTerminal::readInput(int timeoutMs) {
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    const int n = poll(fds, wakeRead_ >= 0 ? 2 : 1, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("Terminal lost: it can no longer be read");
    if (n == 0) return false;
    if (wakeRead_ >= 0 && (fds[1].revents & POLLIN)) onResizeSignal();
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[4096];
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // The terminal went away (hang-up with SIGHUP ignored): end, do not spin.
      if (got <= 0) fail("Terminal lost: it can no longer be read");
      pending_.append(buffer, static_cast<std::size_t>(got));
      return true;
    }
  }
}

std::string CursesTerminal::nextKey(bool block) {
  for (;;) {
    if (!pending_.empty()) {
      KeyDecoding d = decodeKey(pending_, false);
      if (d.length == 0) {
        const int delay = sequenceStarted(pending_) ? std::max(kSequenceDelayMs, escapeDelayMs_) : escapeDelayMs_;
        if (readInput(delay)) continue;
        d = decodeKey(pending_, true);
      }
      pending_.erase(0, d.length);
      // While the message is shown nothing can be seen; only Escape (to leave) counts.
      if (d.key.empty() || (tooSmall_ && d.key != "\x1b")) continue;
      return d.key;
    }
    if (!readInput(block ? -1 : 0)) return "";
  }
}

}  // namespace

std::unique_ptr<Terminal> openTerminal() { return std::make_unique<CursesTerminal>(); }

}  // namespace console
