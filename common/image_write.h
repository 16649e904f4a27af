#pragma once
// Writing C64 images: files into D64 (35 or 40 tracks), D71, D81 and T64
// images laid out as the drives and tape tools lay them out. Pure functions
// over the image's bytes: no file access, no output. A change either happens
// whole or leaves the bytes as they were.
//
// Disks are allocated as their drives allocate: the 1541 (D64) and 1571
// (D71) keep the directory on track 18 (interleave 3) and fill the tracks
// nearest to it first, outwards, interleave 10 on the 1541 and 6 on the 1571
// (side one first, then side two outwards from its BAM track 53); the 1581
// (D81) keeps header, BAM and directory on track 40 and fills outwards from
// it with interleave 1. The BAM and its free counts stay exact.
#include <optional>
#include <string>
#include <string_view>

namespace image::write {

enum class Format { d64, d71, d81, t64 };

// What the writer needs to know of an image's form.
struct Form {
  Format format = Format::d64;
  int tracks = 35;          // disks: 35 or 40 (D64), 70 (D71), 80 (D81)
  bool errorBytes = false;  // one error byte per sector after the sectors
  // 40-track D64: where 18/0 keeps the BAM of tracks 36-40 (0xC0 SpeedDOS,
  // 0xAC Dolphin DOS), 0 when it keeps none (those tracks stay unused).
  int extraBamOffset = 0;
};

// One file to write: its 16-byte name (PETSCII, 0xA0-padded), its type byte
// (closed and locked bits included) and its bytes (load address, then data).
struct File {
  std::string name;
  unsigned char typeByte = 0x82;
  std::string bytes;
};

// A name as the directory stores it: cut to 16 bytes, padded with 0xA0.
std::string paddedName(std::string_view name);

// A newly formatted image: a disk with its name and two-byte id (no error
// bytes; a D64 has 35 tracks), or an empty tape named `name` with 30
// directory slots, so that its first file's data start at offset 1024.
std::string formatImage(Format format, std::string_view name, std::string_view id);

// The form of an existing image's bytes: a tape by its signature, a disk by
// its size. Empty when the writer does not know the form (a truncated or
// 42-track disk, any other file).
std::optional<Form> formOf(std::string_view bytes);

// Where the BAM and the files' chains disagree.
enum class BamFault {
  none,
  directoryBroken,     // the directory chain loops or leads off the disk
  chainBroken,         // a file's chain loops, leads off the disk or into another chain
  usedButFree,         // a sector of a chain (or the directory) is free in the BAM
  allocatedButUnused,  // an allocated sector belongs to no chain
  countWrong,          // a track's free count is not the number of its free sectors
};
struct BamCheck {
  BamFault fault = BamFault::none;
  int track = 0;
  int sector = 0;
};

// Checks the disk's BAM against its directory and chains (tapes: always
// none): every chained sector allocated, every allocated sector in exactly
// one chain or the drive's own (BAM, header), every free count exact.
BamCheck checkBam(std::string_view bytes, const Form& form);

// Entries named `name` (16 bytes, as paddedName gives) that are not
// scratched: the first one's type byte, or empty.
std::optional<unsigned char> findFile(std::string_view bytes, const Form& form, std::string_view name);

enum class AddFault {
  none,
  diskFull,       // not enough free blocks
  directoryFull,  // no free directory slot and no room for another directory sector
  tooLarge,       // tape: the data would run past address $FFFF
  tooShort,       // fewer than two bytes: no load address
};

// Adds the file after the last one (a disk reuses the first free directory
// slot); the bytes are unchanged on a fault.
AddFault addFile(std::string& bytes, const Form& form, const File& file);

// Scratches the first entry named `name` as the drive does: its sectors
// (side sectors too) freed in the BAM, its type byte 0 (a tape's slot
// emptied). False, and nothing changed, when there is none.
bool scratchFile(std::string& bytes, const Form& form, std::string_view name);

// The changes the monitor makes to one directory entry, named by where its
// 32 bytes lie (image::Entry::entryOffset of a listing read from `bytes`).
// Each is false, and nothing changed, when no file's entry lies there.
//
// Scratches the entry as scratchFile does; on a tape the later slots move
// up one, so that the used slots stay in a row as tape tools read them.
bool scratchEntry(std::string& bytes, const Form& form, std::size_t entryOffset);
// Gives the entry the name (16 bytes as paddedName gives; a tape stores it
// space-padded, as the tape tools do).
bool renameEntry(std::string& bytes, const Form& form, std::size_t entryOffset, std::string_view name);
// Gives the entry the type byte (closed and locked bits included); the
// sectors stay as they are, so a REL file's type is not changed this way.
bool retypeEntry(std::string& bytes, const Form& form, std::size_t entryOffset, unsigned char typeByte);

// The directory name for a container's 16 name bytes: lower-case ASCII as
// PETSCII letters, the trailing 0x00 fill as 0xA0 padding.
std::string nameOfContainerField(std::string_view field);

// A container's file bytes (load address first) as they go onto an image:
// the data length its header states, as much of it as `bytes` hold; a
// negative length takes whatever follows the header.
std::string programOfContainer(std::string_view bytes);

// Blocks free as the drive counts them (disks; 0 for tapes).
int blocksFree(std::string_view bytes, const Form& form);

}  // namespace image::write
