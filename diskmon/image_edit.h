#pragma once
// The commands that change files inside the open image: scratch (D, ^D),
// rename (R) and file type (F). Each change rewrites the image whole or not
// at all, and only when the image on disk is still the one the list shows:
// the file the scan (or the program's own last rewrite) handed out, holding
// the bytes the list was read from. Otherwise the "changed by another
// program" box shows and the image is read again.
#include <cstdint>
#include <string>
#include <string_view>

#include "diskmon/state.h"

namespace diskmon {

// "D" inside an image: scratches the current file; a locked one is refused with a box.
void scratchCurrentInImage(Monitor& monitor);

// "^D" inside an image: scratches every tagged file but the locked ones (a box counts those).
void scratchTaggedInImage(Monitor& monitor);

// "R" inside an image, after the dialog: the name as typed (code page 437
// cells, ASCII letters becoming PETSCII letters), padded with shifted spaces.
void renameInImage(Monitor& monitor, const FileEntry& entry, std::string_view typed);

// "F" inside an image, after the dialog: the new type byte (the caller keeps
// the closed and locked bits and never steps to or from REL).
void retypeInImage(Monitor& monitor, const FileEntry& entry, unsigned char typeByte);

// Whether the open image's own file is read-only (the changes are refused
// before any dialog, as for a read-only container).
bool imageIsReadOnly(const Monitor& monitor);

}  // namespace diskmon
