#pragma once
// The DIR-style listing with the C64 half on every container's line.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "oxlist/state.h"

namespace oxlist {

// Ordinary files, hidden and system files and subdirectories; no volume label.
constexpr int kListingMask = dos::attrReadOnly | dos::attrHidden | dos::attrSystem | dos::attrDirectory;

// Header bytes the lister reads: offsets 0 to 46 (magic to the end of the extended name).
constexpr std::size_t kSummaryBytes = container::kNameOffset + container::kNameSize;

// What the lister knows of a file from its header.
struct ContainerSummary {
  bool isContainer = false;  // "C64" and the marker byte 0x01 at its start
  std::string extendedName;  // the 16 name bytes less trailing 0x00 bytes
  std::string typeName;      // type-name table entry of the type code (bits 0-3)
  std::int32_t blocks = 0;   // 254-byte blocks of the data length (negative for a negative length)
};

// Reads the summary from the first kSummaryBytes bytes of a file.
ContainerSummary summaryFromHeader(const unsigned char* bytes, const std::array<std::string_view, 16>& typeNames);

// Opens the file for reading only and reads its summary. A file that cannot
// be opened or read is an ordinary PC file; nothing is ever created or changed.
ContainerSummary readContainerSummary(const ListerState& state, std::string_view fullName);

// readContainerSummary for the file the transfer area's search step just
// found, read through the search instead of by its path.
ContainerSummary readFoundSummary(const ListerState& state);

// "14-03-96": day, month, year of a DOS date word, two digits each.
std::string formatEntryDate(std::uint16_t date);

// " 3:07p": 12-hour time of a DOS time word, hour right-aligned in two.
std::string formatEntryTime(std::uint16_t time);

// Columns 1 to 42 of an entry line: name, size or " <DIR>     ", date, time.
std::string entryPcHalf(std::string_view name, std::uint32_t size, bool directory, std::uint16_t date,
                        std::uint16_t time);

// Columns 43 to 74 of a directory's line.
std::string directoryC64Half(std::string_view name);

// Columns 43 to 74 of a container's line (to 71 for the nameless type codes 7 to 15).
std::string containerC64Half(const ContainerSummary& summary);

// " Directory of " + path + pattern, cut or padded to exactly 44 characters.
std::string directoryLine(std::string_view path, std::string_view pattern);

// The C64-style header line: 44 spaces, the current drive's number, the
// listed path with "/" for "\" in quotes (".." and its last 14 characters
// when longer than 16), "   ORVEX".
std::string c64HeaderLine(int currentDriveNumber, std::string_view path);

// " Volume in Drive L is LABEL" or " Volume in Drive L has no label".
// Only the no-label line is counted for the pause.
void writeVolumeLine(ListerState& state, char driveLetter, bool hasLabel, std::string_view label);

// The totals line: entries found, bytes total, blocks listed.
std::string totalsLine(std::int64_t entriesFound, std::int64_t bytesTotal, std::int64_t blocksListed);

// The free-space line for f free bytes.
std::string freeLine(double freeBytes);

// Lists the entries of path + pattern that the mask finds. The path is
// resolved in place. When the first search finds nothing: the no-match line
// and an empty line; when the directory or drive does not exist, the same
// lines and the program ends with status 1.
void listDirectory(ListerState& state, std::string& path, const std::string& pattern, int attributeMask);

// The search of a listing for a failure report: its DOS form, and what was
// typed for a host path, also where the search added a pattern to a
// directory named with its trailing slash ("C:\NOPE\*.* (./nope/)").
std::string searchReport(const std::string& path, const std::string& pattern);

}  // namespace oxlist
