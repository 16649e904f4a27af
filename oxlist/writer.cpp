/*
 * Sends the listing to the console layer and keeps the line count behind the "/P" pause. The
 * writeLine overloads write first and then go through countLine, which calls pause when a page is
 * full. The prompt itself uses writeText, so it never adds to the count.
 */
#include "oxlist/writer.h"

#include <string>

#include "oxlist/texts.h"
#include "platform/dos/dos.h"
#include "platform/line/console_line.h"
#include "platform/program/program.h"

namespace oxlist {

namespace {

constexpr int kLinesPerPage = 24;
constexpr int kEscape = 27;
constexpr int kControlC = 3;

}  // namespace

void writeText(std::string_view text) {
  if (!text.empty()) console::writeStandardOutput(text);
}

namespace {

void countLine(ListerState& state) {
  // With pauseFlag 0 the counter stands still and never reaches 24 from its start at 0; with 1 it
  // pauses after the 24th line.
  state.lineCounter = static_cast<std::int16_t>(state.lineCounter + state.pauseFlag);
  if (state.lineCounter == kLinesPerPage) pause(state);
}

}  // namespace

void writeLine(ListerState& state, std::string_view text) { writeLine(state, text, text::kLineEnd); }

void writeLine(ListerState& state, std::string_view text, std::string_view lineEnd) {
  console::writeLine(text, lineEnd);
  countLine(state);
}

void writeLine(ListerState& state, const console::ShownText& text) {
  console::writeLine(text, text::kLineEnd);
  countLine(state);
}

void writeUncountedLine(std::string_view text) { console::writeLine(text, text::kLineEnd); }

void writeLineInPlace(ListerState& state, std::string& text) { writeLine(state, text, text::kLineEnd); }

bool isQuitKey(int key) { return key == kEscape || key == kControlC || key == 'Q' || key == 'q'; }

void pause(ListerState& state) {
  // Starting again from 0 gives the next page its full 24 lines.
  state.lineCounter = 0;
  writeText(text::kPausePrompt);
  console::flushStandardOutput();  // the prompt must be seen before the key is awaited
  // An empty pauseKey function counts as no terminal: -1 is no quit key, so the listing goes on.
  const int key = state.pauseKey ? state.pauseKey() : -1;
  if (isQuitKey(key)) dos::endProgram(0);
  writeText(text::kLineEnd);
}

void syncCursor() { console::flushStandardOutput(); }

}  // namespace oxlist
