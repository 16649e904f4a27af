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

// "C" in a host directory: the tagged files (or the current one) into an
// image in the same directory, whose name the user types. A new image is
// formatted when none has the name (its kind from the extension, its disk
// name the file name upper-cased, id 00); an existing one gets the files
// added. Containers keep their extended name (ASCII letters as PETSCII),
// type byte and data; another file becomes a PRG named from its file name.
// Every file goes in or none: each refusal (REL and other types, a name
// already there, no room) is shown in a box and the image is not written.
void copyIntoImage(Monitor& monitor);

// Whether the open image's own file is read-only (the changes are refused
// before any dialog, as for a read-only container).
bool imageIsReadOnly(const Monitor& monitor);

}  // namespace diskmon
