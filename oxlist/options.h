#pragma once
// The command tail: its split into path argument and options, the three
// option passes, and the directory part and pattern of the path.
#include <string>
#include <string_view>

#include "oxlist/state.h"

namespace oxlist {

// The tail as the program reads it: up to the first CR or 0x00 byte,
// leading spaces removed, a to z made upper case.
std::string normaliseTail(std::string_view tail);

// The tail split at its first space: path argument before it, options after
// it (upper-cased, spaces stripped at both ends). A tail that begins with
// "/" is options only. A space inside double quotes does not split, and the
// quotes are no part of the path ("C:\NEW DIR" in quotes is C:\NEW DIR).
// With `firstWordIsPath` (a name given after "--", or a long-option form
// that put its name first) the first word is the path whatever it starts with.
struct CommandLine {
  std::string pathArgument;  // drive, path and pattern as typed, or empty
  std::string options;       // what follows the path argument
};
CommandLine splitTail(std::string_view tail, bool firstWordIsPath = false);

// The first word of the options text that is no option (does not start with
// "/"): what the listing ignores; "" when there is none.
std::string firstIgnoredWord(std::string_view options);

// Spaces removed from both ends.
std::string stripSpaces(std::string_view text);

// Three passes over the start of the options text, each testing "/P", then
// "/C", then "/?". Sets the pause and container-only flags; true when "/?"
// was met (the help screen is due, nothing after it counts). An unknown
// option stops every option behind it.
bool applyOptions(ListerState& state, std::string options);

// The path argument split at its last "\": directory part up to and
// including it, pattern after it ("*.*" when empty).
struct ListingTarget {
  std::string directoryPart;  // "" or ends with "\" until chooseDirectory
  std::string pattern;        // last component, wildcards allowed
};
ListingTarget splitPath(std::string_view pathArgument);

// A pattern that names a directory (GAMES, C:\GAMES, D:, ., ..) moves into
// the directory part, and the pattern becomes "*.*".
void chooseDirectory(ListingTarget& target);

// Whether a command-line word is made only of the options /P, /C and /?
// (any case, any order: "/P", "/c/p", "/C/P/?"), so it is never taken for a path.
bool isSwitchWord(std::string_view word);

// The nine help lines, each a counted line.
void writeHelp(ListerState& state);

}  // namespace oxlist
