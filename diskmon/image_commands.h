#pragma once
// The commands that know of images: Enter on an image or on its "..", the
// entry details, copying files out, and the gate that refuses what a place
// does not allow.
#include <string>
#include <string_view>

#include "diskmon/place.h"
#include "diskmon/state.h"

namespace diskmon {

// True when the command may run on the current entry where it lies; a
// refusal shows its message box (read-only image, an image not deleted).
bool mayRun(Monitor& monitor, Action action);

// "CR": opens an image, leaves one through "..", or enters a directory.
void enterEntry(Monitor& monitor);

// "N": inside an image the entry's details, else its DOS name.
void showEntry(Monitor& monitor);

// "C": the tagged files of the open image (or the current one when none is
// tagged) into containers in the directory that holds it, named as a full
// extraction names them. An identical container stays ("unchanged"); a
// different one is replaced only when the user answers Y. Each container is
// written whole or not at all.
void copyOut(Monitor& monitor);

// "E": the listing of a file of the open image or of a PC64 file, exactly as
// from a container holding the same program, written into the directory
// that holds it; any other entry goes to the container's export.
void exportEntry(Monitor& monitor);

// The rows the main screen shows for the place: inside an image its key
// lines and, in row 25, the disk's name, id and blocks free (or the damage).
void drawPlaceRows(Monitor& monitor);

}  // namespace diskmon
