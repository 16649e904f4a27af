#pragma once
// The BASIC listing export and the token and character tables it runs on.
#include <string>
#include <string_view>

#include "diskmon/state.h"

namespace diskmon {

// Fills both tables from the built-in table text and the fixed rules. An
// inconsistent table text writes "Token conflict!" and a line end on the
// screen and ends the program.
void loadTokenTables(ListingTables& tables, console::Screen& screen);

// The command "E": asks for a listing name and writes the listing of the
// current entry's container.
void exportListing(Monitor& monitor);

}  // namespace diskmon
