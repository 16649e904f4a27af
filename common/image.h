#pragma once
// C64 collection images read as a C64 would read them: tape images (T64),
// disk images (D64 with 35, 40 or 42 tracks, D71, D81, each with or without
// error bytes) and single PC64 files (P00, S00, U00, R00). Pure functions over
// the image's bytes: no file access, no output, and every length, link and
// loop is checked, so any bytes at all give a listing and never a crash.
//
// What a parser finds wrong is a fact with numbers (a Problem and the track
// and sector it concerns); the programs put it into words.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace image {

enum class Kind { none, tape, disk, pc64 };

// Why an entry is not (wholly) a file to write.
enum class Problem {
  none,
  // not files, skipped
  scratched,  // a disk entry with type byte 0x00
  notAFile,   // a tape entry whose entry type is not a tape file (snapshot, block ...)
  partition,  // a 1581 partition entry (type code 5): sectors, not a file
  // files that cannot be written whole
  chainLoop,      // the sector chain comes back to a sector it used: at track, sector
  linkOutside,    // the sector chain leads past the last track or sector: to track, sector
  sectorMissing,  // the chain leads to a sector the (truncated) image does not hold
  dataPastEnd,    // a tape entry's data start at or past the end of the image
  headerMissing,  // a PC64 file shorter than its 26-byte header
  // no container can hold it, skipped
  tooShort,  // fewer than two bytes (size 0 or 1): no load address
};

// Directory damage that ends the walk of a disk directory (the entries read
// before it are kept).
enum class DirectoryProblem { none, headerMissing, loop, linkOutside, sectorMissing };

// One directory entry.
struct Entry {
  std::string name;            // the C64 name's bytes, trailing padding (0xA0, and spaces on tape) removed
  unsigned char typeByte = 0;  // type code in the low bits, 0x80 closed, 0x40 locked
  int blocks = 0;              // disk: as the directory says; tape, PC64: 254-byte blocks of the file
  Problem problem = Problem::none;
  int problemTrack = 0;  // where chainLoop, linkOutside and sectorMissing happened
  int problemSector = 0;
  std::size_t size = 0;          // bytes of the whole file as the C64 has it: load address, then data
  int recordLength = 0;          // REL files: bytes per record, from the directory or PC64 header
  bool typeDefaulted = false;    // the stated type byte was no file type; typeByte is PRG (0x82)
  unsigned char statedType = 0;  // the type byte as the image gives it
  char typeLetter = 0;           // PC64: the extension's first letter, which gives the type
  // Tape entries.
  int entryType = 0;  // the tape's own entry type (1 = tape file)
  std::uint16_t startAddress = 0;
  std::uint32_t statedEnd = 0;  // end address as stored (exclusive), 0x10000 for a stored 0
  std::uint32_t usedEnd = 0;    // end address after mending
  bool endMended = false;       // statedEnd (0xC3C6, past the image or below the start) became usedEnd
  std::uint32_t dataOffset = 0;
  int overlapsEntry = 0;  // the number (from 1, in entries) of another entry whose data overlap this one's
  // Disk entries: the chain's first sector.
  int firstTrack = 0;
  int firstSector = 0;
  // Disk and tape entries: where the entry's 32 directory bytes lie in the image.
  std::size_t entryOffset = 0;

  bool isFile() const { return problem == Problem::none; }
  bool isSkipped() const {
    return problem == Problem::scratched || problem == Problem::notAFile || problem == Problem::partition ||
           problem == Problem::tooShort;
  }
};

// An image's own directory.
struct Listing {
  Kind kind = Kind::none;
  std::string format;      // "T64", "D64", "D71", "D81", "P00"
  std::string title;       // disk name (16 bytes) or tape name (24 bytes), as stored
  std::string diskId;      // disk: the 5 bytes of id, padding and DOS type ("00\xA02A")
  int blocksFree = 0;      // disk: free blocks from the BAM
  int tracks = 0;          // disk: tracks the image holds
  bool truncated = false;  // disk: shorter than its geometry (missing sectors)
  DirectoryProblem directoryProblem = DirectoryProblem::none;
  int directoryTrack = 0;  // where the directory problem happened
  int directorySector = 0;
  int tapeSlots = 0;         // tape: directory slots read
  int tapeSlotsClaimed = 0;  // tape: slots the header claims (the larger of reserved and used)
  int freeSlots = 0;         // tape: slots with entry type 0, skipped
  std::vector<Entry> entries;
};

constexpr unsigned char kPrgClosed = 0x82;
constexpr std::string_view kPc64Signature{"C64File\0", 8};
constexpr std::size_t kPc64HeaderSize = 26;
constexpr std::uint16_t kOldToolsEnd = 0xC3C6;  // the end address early tape converters wrote

// Tape: the first 32 bytes start with "C64" and name a tape ("C64S tape
// file", "C64S tape image file", "C64 tape image file").
bool isTapeSignature(std::string_view bytes);

// Which kind of image the bytes are. `extension` (the host name's, any case,
// without the dot) lets a disk image of the wrong size count as one of its
// family ("D64" and a truncated image); size alone decides otherwise.
Kind identify(std::string_view bytes, std::string_view extension);

// The same from the image's first kIdentifyHeadSize bytes (all of a shorter
// one) and its size, for a caller that does not hold the image whole.
constexpr std::size_t kIdentifyHeadSize = 64;
Kind identify(std::string_view head, std::uint64_t size, std::string_view extension);

// The tape directory: every slot the tape reserves or uses (at least one)
// that lies before the first file's data and within the image (tapeSlots of
// tapeSlotsClaimed), each file's data (end address exclusive; an end of
// 0xC3C6, past the image or below the start mended from the next entry's
// data offset or the image's end), and which entries' data overlap.
Listing readTape(std::string_view bytes);

// Whether a tape header claims more slots than the directory could hold.
inline bool slotsCutShort(const Listing& listing) { return listing.tapeSlotsClaimed > listing.tapeSlots; }

// The bytes that writing every file of the listing makes (load addresses
// included), and the most a run may make for an image of `imageSize` bytes:
// entries that share data may otherwise ask for far more than the image holds.
std::uint64_t outputBytes(const Listing& listing);
constexpr std::uint64_t kLargestBlowUp = 64;
inline bool asksTooMuch(const Listing& listing, std::size_t imageSize) {
  return outputBytes(listing) > kLargestBlowUp * std::max<std::uint64_t>(imageSize, 1);
}

// How many bytes from the tape's start hold the directory that readTape
// reads (its header and slots), from the 64-byte header; the image may be
// shorter.
std::size_t tapeDirectorySize(std::string_view header);

// The disk directory and every file's sector chain, with bounds and loop
// checks. `extension` as for identify.
Listing walkDisk(std::string_view bytes, std::string_view extension);

// A PC64 file: its name, and the type that the extension's letter gives
// (P PRG, S SEQ, U USR, R REL, D DEL; any other gives PRG, typeDefaulted,
// with the letter in typeLetter).
Listing readPc64(std::string_view bytes, std::string_view extension);

// identify, then the reader for the kind (an empty listing for Kind::none).
Listing readImage(std::string_view bytes, std::string_view extension);

// The whole file of one of `listing`'s files (isFile) as the C64 has it:
// load address, then data, gathered from `image`, the bytes the listing was
// read from. Entries hold only where their bytes lie, so a listing costs no
// more than its records however many entries share the same data; callers
// gather one file at a time.
std::string fileBytes(std::string_view image, const Listing& listing, const Entry& entry);

// Where fileBytes takes a file's bytes after its load address from (for a
// disk: the load address too, from the first sector): ranges of `image` in
// the order they are joined. Each range lies inside the image and inside
// one sector of the entry's own chain after its link (disk) or inside the
// entry's own data (tape, PC64).
struct ByteRange {
  std::size_t offset = 0;
  std::size_t length = 0;
};
std::vector<ByteRange> fileRanges(std::string_view image, const Listing& listing, const Entry& entry);

// The type byte as a drive lists the entry: a disk type code that names no
// file (5 outside a 1581, 6, 7) as code 7, which lists as "???"; else typeByte.
unsigned char listedType(const Listing& listing, const Entry& entry);

// A directory line as a C64 lists it: blocks left-aligned in 5, the quoted
// name padded to 18, then "*" for an unclosed file or a space, the type name
// (DEL, SEQ, PRG, USR, REL, CBM, else "???"), and "<" for a locked file
// (nothing otherwise). Shifted spaces show as spaces.
std::string directoryLine(int blocks, std::string_view name, unsigned char typeByte);

// The type name of a type byte as directoryLine shows it ("PRG", "CBM", "???").
std::string_view driveTypeName(unsigned char typeByte);

// 254-byte blocks of a file of `size` bytes, as a disk stores it.
int blocksFor(std::size_t size);

}  // namespace image
