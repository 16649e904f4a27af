#pragma once
// All of the lister's output: text to standard output, counted lines and the
// "/P" pause every 24 counted lines.
#include <string>
#include <string_view>

#include "oxlist/state.h"

namespace oxlist {

// Writes the bytes unchanged ("$" included), with no line end; counts nothing.
void writeText(std::string_view text);

// Writes the text and the line end (LF CR), then counts the line; the 24th
// counted line under "/P" pauses.
void writeLine(ListerState& state, std::string_view text);

// writeLine for a line the caller builds anew: the line end is appended to
// it in place, saving a copy.
void writeLineInPlace(ListerState& state, std::string& text);

// The prompt, then one key: Escape, Ctrl-C, "Q" or "q" end the program with
// status 0 and nothing more written; any other key (or no terminal) goes on
// after a line end.
void pause(ListerState& state);

// Whether the first byte of a pause key asks to quit.
bool isQuitKey(int key);

// Hands the output position over once the listing is done: everything
// written so far reaches standard output before anything else does.
void syncCursor();

}  // namespace oxlist
