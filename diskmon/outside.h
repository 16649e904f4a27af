#pragma once
// Files another program changed under the monitor: a command that finds its
// file gone, replaced or no longer a container says so in a box and goes on
// with the directory read again, instead of ending the program.
#include <string>
#include <vector>

#include "diskmon/state.h"

namespace diskmon {

// The result of a guarded open or delete that means the file is no longer
// the one the scan listed (gone, or another file under its name).
bool changedElsewhere(int error);

// The entry's DOS name without its filling, as the box names it.
std::string shownDosName(const FileEntry& entry);

// The box of reportChangedElsewhere over the list until any key, without
// reading anything again: for a caller that reads its place itself.
void showChangedBox(Monitor& monitor, const std::vector<std::string>& changed);

// Shows the files (DOS names) as changed by another program in a box over
// the list: one file by name, several by their count and the first three
// names. Any key closes it. Then the directory is read again: the cursor
// keeps its place (the next paint fits it to the new list) and entries that
// read back as they were shown keep their tags, but for the changed files.
void reportChangedElsewhere(Monitor& monitor, const std::vector<std::string>& changed);

}  // namespace diskmon
