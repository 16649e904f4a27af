#pragma once
// The console of the command-line programs: standard output, line input and
// the pause key. None of it needs a full-screen terminal (no curses).
#include <string>
#include <string_view>

namespace console {

// Writes bytes to standard output: unchanged to a file or a pipe, CP437
// translated to UTF-8 on a terminal (line feed, carriage return and tab keep
// their meaning; no other byte becomes a control sequence).
void writeStandardOutput(std::string_view bytes);
// Whether standard output is a terminal (asked once).
bool standardOutputIsTerminal();

// Writes one line of the program: on a terminal every byte of `text` as its
// CP437 glyph (line feed, carriage return and tab too: a byte of a name never
// moves the cursor), then `lineEnd`, the program's own line end, as it is; to
// a file or a pipe both unchanged.
void writeLine(std::string_view text, std::string_view lineEnd);

// Text that a terminal shows in another form than its bytes (C64 names in
// their own character set): the bytes for a file or a pipe, and the UTF-8
// for a terminal, which holds no control character.
struct ShownText {
  std::string bytes;
  std::string terminal;
};
// Appends CP437 bytes, each shown on a terminal as its glyph.
void appendCp437(ShownText& text, std::string_view bytes);
// Appends bytes with the UTF-8 a terminal shows for them.
void appendShown(ShownText& text, std::string_view bytes, std::string_view terminalUtf8);
// writeLine for such text: `terminal` on a terminal, `bytes` elsewhere.
void writeLine(const ShownText& text, std::string_view lineEnd);

// A line for standard error, without its end: on a terminal every byte as
// its CP437 glyph in UTF-8; to a file or a pipe CP437 as UTF-8, with the
// control bytes (below 0x20, and 0x7F) as they are.
std::string standardErrorForm(std::string_view line);

// Writes what is buffered; a failed write ends the program with the failure
// report "Disk full: standard output" (or "Write fault: ...").
void flushStandardOutput();

// Writes text that is already UTF-8 and holds no control bytes but line
// ends (a BASIC listing as text): unchanged, on a terminal too.
void writeStandardOutputText(std::string_view utf8);

// Reads all of standard input, unchanged (the script of scriptLineInput in
// tests). False, with `bytes` cut short, when it holds more than `limit`
// bytes; a read error ends the program with a failure report.
bool readStandardInput(std::string& bytes, std::size_t limit);

// One line on standard error (CP437 shown as UTF-8), for a notice that is no
// failure: the program goes on.
void writeStandardError(std::string_view line);

// Writes the prompt, reads one line from standard input (echoed by the
// terminal), without its line end and without change of case; on a terminal
// the UTF-8 typed is translated to CP437. End of input gives what was read.
std::string lineInput(std::string_view prompt);

// One key from the controlling terminal, no echo: its first byte, or -1 when
// there is no terminal (the caller goes on at once).
int pauseKey();

}  // namespace console
