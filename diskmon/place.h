#pragma once
// The one seam between the list and what it lists. A place is the host
// directory (currentDirectory) or an image in it (Monitor::image); both fill
// the same FileEntry records, so the scan's table, paging, tagging and
// drawing are one code path for both. The image side reads through the pure
// readers of common/image.h.
#include <cstdint>
#include <string>
#include <string_view>

#include "diskmon/state.h"

namespace diskmon {

// Where the list is now.
PlaceKind currentPlace(const Monitor& monitor);

// Empties the table and fills it from the current place: the host
// directory's scan, or the open image's ".." and its files (scratched
// entries, free slots and snapshots left out). Either way the DOS current
// directory is left at currentDirectory.
void listPlace(Monitor& monitor);

// The bytes of an entry's file as the C64 has it (load address, then data):
// a container's data, a PC64 file's or an image file's; "" when there is no
// file to read (a directory, an image, a damaged chain).
std::string entryBytes(const Monitor& monitor, const FileEntry& entry);

// The image reader's record of a file of the open image; nullptr for any
// other entry.
const image::Entry* imageEntry(const Monitor& monitor, const FileEntry& entry);

// What a command may do with an entry where it lies.
enum class Action { none, tag, remove, removeTagged, rename, fileType, exportListing, copyOut, view };
enum class Allowance {
  allowed,
  nothing,    // the command does nothing here, silently
  readOnly,   // inside an image: refused with a message
  openImage,  // an image in the host directory is not deleted: refused with a message
};
Allowance allowance(const Monitor& monitor, const FileEntry* entry, Action action);

// The path row's text: currentDirectory, or the open image's DOS path.
std::string placePath(const Monitor& monitor);

// Opens the image the entry names and lists it; false (nothing changed) when
// its file cannot be read. A damaged image opens with what could be read.
bool openImage(Monitor& monitor, const FileEntry& entry);

// Back to the host directory, with the cursor on the image that was open.
void leaveImage(Monitor& monitor);

// The disk's name, id and blocks free, the tape's name, or the one-line note
// naming the directory's damage; "" in the host directory.
std::string placeNote(const Monitor& monitor);

// The container that holds the same file as the entry (a file of the open
// image, a PC64 file), as a full extraction writes it; "" for an entry that
// is none of these or whose file cannot be read whole.
std::string entryContainer(const Monitor& monitor, const FileEntry& entry);

// A PC64 file in the host directory, listed as the file it holds.
bool isPc64File(const FileEntry& entry);
constexpr std::string_view kPc64Format = "PC64";

// --- helpers of the scan ---

// The whole host file by its DOS name (relative to the DOS current
// directory); false when it cannot be read or is too large for an image.
bool loadHostFile(std::string_view dosName, std::string& bytes);

// "D64", "D71", "D81" or "T64" for a disk or tape listing; "" otherwise.
std::string_view imageFormat(const image::Listing& listing);

// The blocks the image's directory says its files use.
std::int32_t usedBlocks(const image::Listing& listing);

}  // namespace diskmon
