#pragma once
// The file list view: painting and the cursor moves.
#include <span>

#include "diskmon/state.h"

namespace diskmon {

void paintFileList(Monitor& monitor);

// paintFileList for a table that is, for the moment, the entries of `head`
// followed by those of `tail` (the table while a deletion compacts it).
void paintFileList(Monitor& monitor, std::span<const FileEntry> head, std::span<const FileEntry> tail);
void cursorUp(Monitor& monitor);
void cursorDown(Monitor& monitor);
void pageUp(Monitor& monitor);
void pageDown(Monitor& monitor);

}  // namespace diskmon
