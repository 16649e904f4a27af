#pragma once
// The token and character tables of the listing export: built from the table
// text and a few built-in entries, checked once at load time.
#include <span>
#include <string_view>

#include "diskmon/state.h"

namespace diskmon {

// Fills both tables from the built-in table text and the built-in entries. An
// inconsistent table text writes "Token conflict!" and a line end on the
// screen and ends the program.
void loadTokenTables(ListingTables& tables, console::Screen& screen);

// The built-in table text: the token entries "XX 2 text", "ENDOFTOKENS", the
// character entries "XX 1 text", "ENDOFTOKENS2".
std::span<const std::string_view> builtInTableText();

// Fills both tables from a table text and the built-in entries. False (tables
// half-filled) when the text gives a keyword to a code that holds a plain
// character, or defines a character code twice.
bool buildTokenTables(std::span<const std::string_view> tableText, ListingTables& tables);

// loadTokenTables with a given table text.
void loadTokenTables(ListingTables& tables, console::Screen& screen, std::span<const std::string_view> tableText);

}  // namespace diskmon
