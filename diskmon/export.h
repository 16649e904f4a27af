#pragma once
// The BASIC listing export and the token and character tables it runs on.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "diskmon/state.h"
#include "platform/dos.h"

namespace diskmon {

// Fills both tables from the built-in table text and the fixed rules. An
// inconsistent table text writes "Token conflict!" and a line end on the
// screen and ends the program.
void loadTokenTables(ListingTables& tables, console::Screen& screen);

// The command "E": asks for a listing name and writes the listing of the
// current entry's container.
void exportListing(Monitor& monitor);

// ------------------------------------------- pure parts, for tests and tools ---

// The built-in table text: the token entries "XX 2 text", "ENDOFTOKENS", the
// character entries "XX 1 text", "ENDOFTOKENS2".
std::span<const std::string_view> builtInTableText();

// Fills both tables from a table text and the fixed rules. False (tables
// half-filled) when the text gives a keyword to a code that holds a plain
// character, or defines a character code twice.
bool buildTokenTables(std::span<const std::string_view> tableText, ListingTables& tables);

// loadTokenTables with a given table text.
void loadTokenTables(ListingTables& tables, console::Screen& screen, std::span<const std::string_view> tableText);

// The listing of the program stored in a container's bytes, CR LF after each
// line. Bytes past the end read as 0x00, so the walk always ends.
std::string exportProgram(const ListingTables& tables, std::span<const unsigned char> container);

// A line number as the progress window shows it: five cells, right-aligned.
std::string progressNumber(std::uint16_t lineNumber);

// Writes the listing of the container at `containerPath` to a text file at
// `listingPath` (both DOS paths), showing each line number on `progress` when
// given. A missing container is "File not found" and creates nothing; so is,
// with `container` Listed::same, one whose name no longer leads to the file
// the scan listed. A listing path that is the container itself is refused
// before anything is opened for writing. An existing listing is replaced only
// by a complete new one: after a failure (or a signal) it is as it was, and
// nothing else is left beside it. Failures end the program with the failure
// report.
void writeListingFile(const ListingTables& tables, std::string_view containerPath,
                      std::string_view listingPath, console::Console* progress,
                      dos::Listed container = dos::Listed::any);

}  // namespace diskmon
