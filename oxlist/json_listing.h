#pragma once
// `oxlist --json [PATH]` and `oxlist --inside --json IMAGE`: the facts of a
// listing as one JSON document on standard output (UTF-8, LF), for scripts.
// The schema is in the manual page oxlist(1). Failures end the program as
// the listing's do, with nothing on standard output.
#include <string_view>

#include "oxlist/state.h"

namespace oxlist {

// The directory the tail names (path and /C as the listing reads them; /P
// has no effect; /? shows the help screen); `firstWordIsPath` as for splitTail.
void runJsonLister(ListerState& state, std::string_view commandTail, bool firstWordIsPath);

// The directory inside an image; one of no known kind ends the program with
// the listing's report (status 1).
void listInsideJson(std::string_view imageName);

}  // namespace oxlist
