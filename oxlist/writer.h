#pragma once
// All of the lister's output: text to standard output, counted lines and the
// "/P" pause every 24 counted lines.
#include <string>
#include <string_view>

#include "oxlist/state.h"
#include "platform/line/console_line.h"

namespace oxlist {

// Writes the bytes unchanged ("$" included), with no line end; counts nothing.
void writeText(std::string_view text);

// Writes the text and the line end (LF CR), then counts the line; the 24th
// counted line under "/P" pauses. On a terminal every byte of the text shows
// as its glyph (a name's control bytes never move the cursor); only the line
// end does.
void writeLine(ListerState& state, std::string_view text);

// writeLine with a line end of the caller's own (the lister's LF CR after
// other line ends of its listing).
void writeLine(ListerState& state, std::string_view text, std::string_view lineEnd);

// writeLine for a line whose names a terminal shows in their own character set.
void writeLine(ListerState& state, const console::ShownText& text);

// A line that is not counted for the pause (the volume label's).
void writeUncountedLine(std::string_view text);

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
