/*
 * Sends the listing to standard output and stops it at each full page under "/P". Both line
 * writers end in writeCounted, which adds the pause flag to the counter, so with the flag at 0 the
 * counter stands still and no pause comes.
 */
#include "oxlist/writer.h"

#include <string>

#include "oxlist/texts.h"
#include "platform/console_line.h"
#include "platform/dos.h"
#include "platform/program.h"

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

// One write per line: the line and its end never reach the output apart.
void writeCounted(ListerState& state, std::string_view lineWithEnd) {
  console::writeStandardOutput(lineWithEnd);
  state.lineCounter = static_cast<std::int16_t>(state.lineCounter + state.pauseFlag);
  // Equality is enough because the flag adds 0 or 1 and pause sets the counter back to 0.
  if (state.lineCounter == kLinesPerPage) pause(state);
}

}  // namespace

void writeLine(ListerState& state, std::string_view text) {
  std::string line;
  line.reserve(text.size() + text::kLineEnd.size());
  line.append(text);
  line.append(text::kLineEnd);
  writeCounted(state, line);
}

// The caller's string keeps the line end, so it must be rebuilt before it is written again.
void writeLineInPlace(ListerState& state, std::string& text) {
  text.append(text::kLineEnd);
  writeCounted(state, text);
}

bool isQuitKey(int key) { return key == kEscape || key == kControlC || key == 'Q' || key == 'q'; }

void pause(ListerState& state) {
  state.lineCounter = 0;
  writeText(text::kPausePrompt);
  console::flushStandardOutput();  // the prompt must be seen before the key is awaited
  // An empty pauseKey counts as no terminal: -1 is no quit key, so the listing goes on.
  const int key = state.pauseKey ? state.pauseKey() : -1;
  if (isQuitKey(key)) dos::endProgram(0);
  writeText(text::kLineEnd);
}

void syncCursor() { console::flushStandardOutput(); }

}  // namespace oxlist
