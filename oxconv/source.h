#pragma once
// What a source file is, and the values the conversion takes from it.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"

namespace oxconv {

enum SourceKind : int {
  kindPcDos = 0,       // anything else: load address and data, as a C64 program lies on a PC
  kindContainer = 1,   // an OVX container
  kindTapeImage = 2,   // a C64S tape image; its first entry is converted
  kindBasicStart = 3,  // a program file loading at 0x0801
};

// What one analysis of a source yields.
struct SourceAnalysis {
  int kind = kindPcDos;           // a SourceKind
  std::int32_t dataLength = 0;    // data bytes, load address not counted; may be negative
  std::uint16_t loadAddress = 0;  // C64 address of the first data byte
  std::int64_t dataStart = 3;     // 1-based position of the first data byte in the source
  std::string defaultName;        // extended name when the user gives none
};

// The analysis looks at the first 1024 bytes of the source; a shorter file
// reads as 0x00 past its end.
constexpr std::size_t kWindowSize = 1024;

// Tape image layout, as far as the analysis reads it.
constexpr std::string_view kTapeSignature = "C64S tape file";
constexpr std::size_t kTapeStartOffset = 66;  // start address of the first entry, 16 bits
constexpr std::size_t kTapeEndOffset = 68;    // end address and the two bytes after it, 32 bits
constexpr std::size_t kTapeNameOffset = 80;   // file name of the first entry, 16 bytes
constexpr std::size_t kTapeNameSize = 16;
constexpr std::int64_t kTapeDataStart = 1025;  // the data always start at offset 1024
constexpr std::string_view kTapeGenericName = "FILE            ";

// The extended name a source gets when the user gives none: the last
// component of its name (CP437) as typed, without drive and directories,
// letters a to z upper-cased ("~/dl/Hello World.prg" gives HELLO WORLD.PRG).
// Every writer that names a container after its source takes it from here.
std::string defaultExtendedName(std::string_view sourceName);

// The analysis of a window of kWindowSize bytes from a source of `size` bytes
// (the directory's size, signed 32-bit) called `sourceName` (the name as
// typed, for the default extended name). No file access.
SourceAnalysis analyseWindow(const unsigned char* window, std::int32_t size, std::string_view sourceName);

// Opens the source (a missing one is not created: the failure report "File
// not found" ends the program), reads the window, closes it, looks up its
// size and analyses it. The same unchanged file always gives the same record.
SourceAnalysis analyseSource(std::string_view sourceName);

// The same analysis of a source the caller has opened (OpenMode::existing)
// under `sourceName`; the file stays open.
SourceAnalysis analyseSource(dos::File& source, std::string_view sourceName);

// The kind name for a kind code: "PC-DOS", "ORVEX", "C64S Tape", else "Unknown".
std::string_view kindName(int kind);

// The kind name of the source's kind.
std::string_view sourceKindName(std::string_view sourceName);

// The source's size as its directory entry gives it (find first, mask 7, so
// read-only and hidden files count), or 0 when no entry is found.
std::int32_t sourceFileSize(std::string_view sourceName);

// True when the source's directory size is 2 GiB or more: its data length
// would go negative in the header and no data would be copied.
bool sourceTooLargeForContainer(std::string_view sourceName);

// The note for a source that the analysis reads otherwise than it is: a tape
// whose own directory puts the first file's data elsewhere than 1024, gives
// the old tools' end 0xC3C6 or an end past the image, or holds more than one
// file; or a tape image, disk image or PC64 file taken as a PC-DOS file.
// `head` is the start of the source: its first 64 bytes (all of a shorter
// one) and, for a tape, its directory up to 1 MiB; `size` is its length.
// "" when the reading agrees.
std::string disagreementNote(std::string_view head, std::uint64_t size, std::string_view extension,
                             const SourceAnalysis& analysis);

// The disagreement note of an open source, read from its start; "" when the
// reading agrees or the start cannot be read.
std::string disagreementNoteOf(dos::File& source, std::string_view sourceName, const SourceAnalysis& analysis);

// The note for a container whose stated data length runs past the end of its
// `size` bytes, naming both lengths: the missing bytes are written as 0x00.
// "" when the data lie within the file.
std::string dataLengthNote(std::int64_t size, const SourceAnalysis& analysis);

// Writes a note of disagreementNoteOf, if any, as one line on standard error
// after the output so far. Output and status are left as they are.
void writeNote(const std::string& note);

}  // namespace oxconv
