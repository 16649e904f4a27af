#pragma once
// Message boxes of the image commands, framed and coloured as the DOS name
// dialog: a shadowed box in 0 on 7 from row 9, its title over the top edge,
// the lines, then the Ok button (or a question).
#include <string>
#include <string_view>
#include <vector>

#include "diskmon/state.h"

namespace diskmon {

// Shows the lines until any key (taken whole), then the main screen again.
void showNotice(Monitor& monitor, std::string_view title, const std::vector<std::string>& lines);

// Shows the question until "Y" (true) or "N" or ESC (false); then the main screen again.
bool askYesNo(Monitor& monitor, std::string_view title, std::string_view question);

}  // namespace diskmon
