#pragma once
// The list commands: tagging, deleting and entering directories.
#include "diskmon/state.h"

namespace diskmon {

void tagCurrent(Monitor& monitor);
void untagCurrent(Monitor& monitor);
void tagAll(Monitor& monitor);
void untagAll(Monitor& monitor);
void deleteCurrent(Monitor& monitor);
void deleteTagged(Monitor& monitor);
void enterDirectory(Monitor& monitor);

}  // namespace diskmon
