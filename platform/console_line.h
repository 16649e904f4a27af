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
