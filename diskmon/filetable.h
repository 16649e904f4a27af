#pragma once
// The file table and the directory scan.
#include <cstdint>
#include <string_view>

#include "diskmon/state.h"

namespace diskmon {

// Appends the shown entries of currentDirectory to the table (the caller
// empties it first) and leaves the DOS current directory there.
void scanDirectory(Monitor& monitor);

// The wildcard test of the scan: "*" ends a match, "?" is any one byte.
bool matchNamePattern(std::string_view pattern, std::string_view name);

// The entry at currentIndex, or nullptr when there is none (an empty table).
FileEntry* currentEntry(Monitor& monitor);
const FileEntry* currentEntry(const Monitor& monitor);

// A subdirectory (type code 6), which the commands and dialogs leave alone.
bool isDirectory(const FileEntry& entry);

// The full DOS path of an entry's file: currentDirectory, "\", dosName trimmed.
std::string entryPath(const Monitor& monitor, const FileEntry& entry);

}  // namespace diskmon
