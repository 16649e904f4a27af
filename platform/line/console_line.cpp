// Standard output, line input and the pause key: the console of the
// command-line programs, which need no full-screen terminal.
#include "platform/line/console_line.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/line/console_keys.h"
#include "platform/line/console_restore.h"
#include "platform/names/cp437.h"
#include "platform/program/program.h"
#include "platform/screen/console_testing.h"

namespace console {
namespace {

// How long the rest of an escape sequence may take to arrive after its ESC.
constexpr int kEscapeDelayMs = 50;
constexpr int kSequenceDelayMs = 200;
constexpr std::size_t kFlushThreshold = 64 * 1024;

std::string* gOutputSink = nullptr;
std::string* gLineSource = nullptr;
std::string* gPauseSource = nullptr;
std::string* gErrorSink = nullptr;

// Bytes waiting for standard output. Flushed when large, on request, before
// input is read, and at exit.
struct OutputBuffer {
  std::string bytes;
  ~OutputBuffer() {
    if (!writeAll()) {
      // Only output written after the program's last flush gets here.
      static constexpr char kReport[] = "Write fault: standard output\n";
      [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, kReport, sizeof kReport - 1);
      _exit(1);
    }
  }
  // Writes out what is buffered; false when the writing failed.
  bool writeAll() {
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
      const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        lastError = n < 0 ? errno : EIO;
        ok = false;
        break;
      }
    }
    bytes.clear();
    return ok;
  }
  int lastError = 0;
};

OutputBuffer& outputBuffer() {
  static OutputBuffer buffer;
  return buffer;
}

// Line ends and tabs move the terminal's cursor as they should; every other
// byte is shown as its code page 437 glyph, so none becomes a control sequence.
std::string forTerminal(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    if (c == '\n' || c == '\r' || c == '\t') {
      out += c;
    } else {
      cp437::appendUtf8(out, cp437::toUnicode(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

// One byte from a descriptor; -1 at end of input or on an error.
int readByte(int fd) {
  for (;;) {
    unsigned char c = 0;
    const ssize_t n = read(fd, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

// True when a byte arrives on `fd` within `milliseconds`.
bool byteArrives(int fd, int milliseconds) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    const int n = poll(&p, 1, milliseconds);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

// Reads one whole key from a terminal in raw mode, byte by byte (so that
// keys typed ahead stay in the terminal's queue), and gives its first byte.
int readPauseKey(int fd) {
  std::string bytes;
  for (;;) {
    if (bytes.empty() || decodeKey(bytes, false).length == 0) {
      const bool waitForever = bytes.empty();
      const int delay = sequenceStarted(bytes) ? kSequenceDelayMs : kEscapeDelayMs;
      if (waitForever || byteArrives(fd, delay)) {
        const int c = readByte(fd);
        if (c < 0) return bytes.empty() ? -1 : static_cast<unsigned char>(bytes[0]);
        bytes += static_cast<char>(c);
        continue;
      }
    }
    const KeyDecoding d = decodeKey(bytes, true);
    // A swallowed sequence was still a key press: an extended key starts with 0.
    return d.key.empty() ? 0 : static_cast<unsigned char>(d.key[0]);
  }
}

void appendGlyphs(std::string& out, std::string_view bytes) {
  for (const char c : bytes) cp437::appendUtf8(out, cp437::toUnicode(static_cast<unsigned char>(c)));
}

void appendToOutput(std::string_view bytes) {
  OutputBuffer& buffer = outputBuffer();
  buffer.bytes.append(bytes);
  if (buffer.bytes.size() >= kFlushThreshold) flushStandardOutput();
}

}  // namespace

// Asked once: every line of a long listing passes through here.
bool standardOutputIsTerminal() {
  static const bool terminal = isatty(STDOUT_FILENO) == 1;
  return terminal;
}

void writeLine(std::string_view text, std::string_view lineEnd) {
  if (gOutputSink != nullptr) {
    gOutputSink->append(text);
    gOutputSink->append(lineEnd);
    return;
  }
  OutputBuffer& buffer = outputBuffer();
  if (standardOutputIsTerminal()) {
    appendGlyphs(buffer.bytes, text);
  } else {
    buffer.bytes.append(text);
  }
  appendToOutput(lineEnd);
}

void appendCp437(ShownText& text, std::string_view bytes) {
  text.bytes.append(bytes);
  appendGlyphs(text.terminal, bytes);
}

void appendShown(ShownText& text, std::string_view bytes, std::string_view terminalUtf8) {
  text.bytes.append(bytes);
  text.terminal.append(terminalUtf8);
}

void writeLine(const ShownText& text, std::string_view lineEnd) {
  if (gOutputSink != nullptr) {
    gOutputSink->append(text.bytes);
    gOutputSink->append(lineEnd);
    return;
  }
  outputBuffer().bytes.append(standardOutputIsTerminal() ? text.terminal : text.bytes);
  appendToOutput(lineEnd);
}

std::string standardErrorForm(std::string_view line) {
  static const bool terminal = isatty(STDERR_FILENO) == 1;
  return cp437::toUtf8For(line, terminal);
}

void writeStandardOutput(std::string_view bytes) {
  if (gOutputSink != nullptr) {
    gOutputSink->append(bytes);
    return;
  }
  OutputBuffer& buffer = outputBuffer();
  if (standardOutputIsTerminal()) {
    buffer.bytes += forTerminal(bytes);
  } else {
    buffer.bytes.append(bytes);
  }
  if (buffer.bytes.size() >= kFlushThreshold) flushStandardOutput();
}

void flushStandardOutput() {
  if (gOutputSink != nullptr) return;
  OutputBuffer& buffer = outputBuffer();
  if (buffer.writeAll()) return;
  const int error = buffer.lastError;
  const bool full = error == ENOSPC || error == EDQUOT || error == EFBIG;
  dos::failureReport(full ? dos::diskFull : dos::writeFault, "standard output");
}

void writeStandardError(std::string_view line) {
  if (gErrorSink != nullptr) {
    gErrorSink->append(line);
    gErrorSink->push_back('\n');
    return;
  }
  // As the failure report: no byte of a name reaches a terminal as a control sequence.
  const std::string bytes = standardErrorForm(line) + "\n";
  [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, bytes.data(), bytes.size());
}

std::string lineInput(std::string_view prompt) {
  writeStandardOutput(prompt);
  flushStandardOutput();
  std::string line;
  if (gLineSource != nullptr) {
    const std::size_t end = gLineSource->find('\n');
    line = gLineSource->substr(0, end);
    gLineSource->erase(0, end == std::string::npos ? std::string::npos : end + 1);
  } else {
    // Byte by byte, so nothing after the line is taken from standard input.
    for (int c = readByte(STDIN_FILENO); c >= 0 && c != '\n'; c = readByte(STDIN_FILENO)) line += static_cast<char>(c);
    if (isatty(STDIN_FILENO) == 1) {
      line = cp437::fromUtf8(line);
    } else {
      // No terminal echoed the answer: echo it, so the prompt and what follows
      // do not run together on one line.
      writeStandardOutput(line);
      writeStandardOutput("\n");
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void writeStandardOutputText(std::string_view utf8) {
  if (gOutputSink != nullptr) {
    gOutputSink->append(utf8);
    return;
  }
  OutputBuffer& buffer = outputBuffer();
  buffer.bytes.append(utf8);
  if (buffer.bytes.size() >= kFlushThreshold) flushStandardOutput();
}

bool readStandardInput(std::string& bytes, std::size_t limit) {
  bytes.clear();
  if (gLineSource != nullptr) {
    bytes.swap(*gLineSource);
    return bytes.size() <= limit;
  }
  char chunk[64 * 1024];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw dos::ProgramExit{1, "Read fault: standard input"};
    if (n == 0) return true;
    if (bytes.size() + static_cast<std::size_t>(n) > limit) return false;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
}

int pauseKey() {
  flushStandardOutput();
  if (gPauseSource != nullptr) {
    if (gPauseSource->empty()) return -1;
    const auto c = static_cast<unsigned char>(gPauseSource->front());
    gPauseSource->erase(0, 1);
    return c;
  }
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  termios saved{};
  // A job in the background cannot read the keyboard (it would be stopped): it goes on.
  if (tcgetpgrp(fd) != getpgrp() || tcgetattr(fd, &saved) != 0) {
    close(fd);
    return -1;
  }
  termios raw = saved;
  // No echo, one byte at a time, and Ctrl-C arrives as a key (it quits the listing).
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  restore::recordSignalActions();
  restore::arm(fd, &saved, {});
  int key = -1;
  if (tcsetattr(fd, TCSANOW, &raw) == 0) key = readPauseKey(fd);
  restore::restoreNow();
  restore::disarm();
  close(fd);
  return key;
}

void captureStandardOutput(std::string* sink) {
  if (sink != nullptr) flushStandardOutput();
  gOutputSink = sink;
}

void captureStandardError(std::string* sink) { gErrorSink = sink; }

void scriptLineInput(std::string* source) { gLineSource = source; }

void scriptPauseKeys(std::string* source) { gPauseSource = source; }

}  // namespace console
