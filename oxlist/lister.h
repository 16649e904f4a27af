#pragma once
// The lister's main flow after start-up.
#include <string_view>

#include "oxlist/state.h"

namespace oxlist {

// Reads the options and the path from the command tail and prints the help
// screen or one listing. Returns for every ending with status 0; the program
// ends through dos::endProgram when a pause key quits (0), and with a
// failure report (1) when the drive does not exist or the directory could
// not be searched. Words after the path that are no options are listed as
// DOS would ignore them, with a notice on standard error.
// With `firstWordIsPath` the tail's first word is the path (see splitTail).
void runLister(ListerState& state, std::string_view commandTail, bool firstWordIsPath = false);

}  // namespace oxlist
