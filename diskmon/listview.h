#pragma once
// The file list view: painting and the cursor moves.
#include "diskmon/state.h"

namespace diskmon {

void paintFileList(Monitor& monitor);
void cursorUp(Monitor& monitor);
void cursorDown(Monitor& monitor);
void pageUp(Monitor& monitor);
void pageDown(Monitor& monitor);

}  // namespace diskmon
