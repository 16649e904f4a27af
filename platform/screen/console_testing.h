#pragma once
// Hooks for tests that drive the consoles headless: standard output into a
// string, scripted line input and pause keys, and the text of a grid row.
#include <string>

#include "platform/line/console_line.h"
#include "platform/screen/console.h"

namespace console {

// Test hooks: capture standard output into a string, feed line input from a
// string (nullptr restores the real streams).
void captureStandardOutput(std::string* sink);
void captureStandardError(std::string* sink);
void scriptLineInput(std::string* source);
// Feeds pauseKey from a string, one byte per key; an empty string gives -1.
void scriptPauseKeys(std::string* source);

// The characters of one row, columns `first` to `last`, as bytes.
std::string rowText(const Screen& screen, int row, int first = 1, int last = kColumns);

}  // namespace console
