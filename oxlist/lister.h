#pragma once
// The lister's main flow after start-up.
#include <string_view>

#include "oxlist/state.h"

namespace oxlist {

// Reads the options and the path from the command tail and prints the help
// screen or one listing. Returns for every ending with status 0; the program
// ends through dos::endProgram when a pause key quits (0), when the drive
// does not exist or nothing could be searched (1).
void runLister(ListerState& state, std::string_view commandTail);

}  // namespace oxlist
