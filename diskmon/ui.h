#pragma once
// Frames, key names and the one-line input field of the disk monitor.
#include <string>

#include "platform/screen/console.h"

namespace diskmon {

// A single-line box in the current colour, inside filled with spaces. A width
// or height below 3 writes "ERROR #02: Illegal Window size" and a line end at
// the cursor and ends the program.
void drawBox(console::Screen& screen, int column, int row, int width, int height);

// drawBox, then the shadow one row down and two columns right: each shadow
// cell is read back and rewritten in 7 on 0. Leaves colour 7 on 0 set.
void drawShadowedBox(console::Screen& screen, int column, int row, int width, int height);

// Waits for one key and gives its name ("UP", "CR", "^D", ...) or its text,
// every byte a-z upper-cased.
std::string readKeyName(console::Console& console);

// The input field from column `first` to `last` - 1 on `row`: the typed text
// trimmed at both ends on "CR", "///ESCAPE" on "ESC".
std::string editField(console::Console& console, int first, int row, int last);

}  // namespace diskmon
