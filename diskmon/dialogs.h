#pragma once
// The entry dialogs: rename, file type and DOS name.
#include "diskmon/state.h"

namespace diskmon {

void renameEntry(Monitor& monitor);
void changeFileType(Monitor& monitor);
void showDosName(Monitor& monitor);

}  // namespace diskmon
