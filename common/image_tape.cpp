// The T64 tape directory: a 64-byte header (signature, version, slots
// reserved at 34, slots used at 36, tape name at 40), then 32-byte slots
// (entry type, C64 file type, start address, end address exclusive, data
// offset at 8, name at 16), then the files' data.
#include <algorithm>

#include "common/container.h"
#include "common/image.h"
#include "common/image_bytes.h"

namespace image {

namespace {

using detail::byteAt;
using detail::longAt;
using detail::wordAt;

constexpr std::size_t kHeaderSize = 64;
constexpr std::size_t kSlotSize = 32;
constexpr int kTapeFile = 1;

Entry readSlot(std::string_view slot) {
  Entry entry;
  entry.entryType = static_cast<int>(byteAt(slot, 0));
  entry.statedType = static_cast<unsigned char>(byteAt(slot, 1));
  entry.startAddress = wordAt(slot, 2);
  const std::uint16_t end = wordAt(slot, 4);
  // A stored end of 0 is the top of memory: the file reaches $FFFF.
  entry.statedEnd = end == 0 ? 0x10000u : end;
  entry.dataOffset = longAt(slot, 8);
  entry.name = std::string(detail::withoutPadding(slot.substr(16, 16), std::string_view(" \xA0\0", 3)));
  return entry;
}

// Closed, and a type code of SEQ, PRG, USR or REL: what a disk directory holds.
bool isFileType(unsigned char type) {
  const int code = type & container::kTypeMask;
  return (type & container::kClosedBit) && code >= container::typeSeq && code <= container::typeRel &&
         (type & 0x30) == 0;
}

// Where the entry's data can end at most: the next file's data or the tape's end.
std::uint32_t dataLimit(const std::vector<Entry>& entries, const Entry& entry, std::size_t imageSize) {
  std::uint64_t limit = imageSize;
  for (const Entry& other : entries)
    if (other.entryType == kTapeFile && other.dataOffset > entry.dataOffset)
      limit = std::min<std::uint64_t>(limit, other.dataOffset);
  return static_cast<std::uint32_t>(limit);
}

void settleData(const std::vector<Entry>& entries, Entry& entry, std::string_view bytes) {
  if (entry.dataOffset >= bytes.size()) {
    entry.problem = Problem::dataPastEnd;
    return;
  }
  const std::uint32_t limit = dataLimit(entries, entry, bytes.size());
  std::uint64_t length = entry.statedEnd >= entry.startAddress ? entry.statedEnd - entry.startAddress : 0;
  entry.endMended = entry.statedEnd == kOldToolsEnd || entry.statedEnd < entry.startAddress ||
                    entry.dataOffset + length > bytes.size();
  if (entry.endMended) length = std::min<std::uint64_t>(limit - entry.dataOffset, 0x10000u - entry.startAddress);
  entry.usedEnd = static_cast<std::uint32_t>(entry.startAddress + length);
  entry.size = static_cast<std::size_t>(length) + 2;
  entry.blocks = blocksFor(entry.size);
}

}  // namespace

std::string detail::tapeFileBytes(std::string_view bytes, const Entry& entry) {
  std::string file;
  file.reserve(entry.size);
  file += static_cast<char>(entry.startAddress & 0xFF);
  file += static_cast<char>(entry.startAddress >> 8);
  file.append(bytes.substr(std::min<std::size_t>(entry.dataOffset, bytes.size()), entry.size - 2));
  return file;
}

std::size_t tapeDirectorySize(std::string_view header) {
  const std::size_t reserved = wordAt(header, 34);
  const std::size_t used = wordAt(header, 36);
  // Some tools leave the reserved count 0.
  return kHeaderSize + std::max({reserved, used, std::size_t{1}}) * kSlotSize;
}

Listing readTape(std::string_view bytes) {
  Listing listing;
  listing.kind = Kind::tape;
  listing.format = "T64";
  listing.title = std::string(detail::withoutPadding(bytes.substr(std::min<std::size_t>(40, bytes.size()), 24),
                                                     std::string_view(" \xA0\0", 3)));
  // No slot is read past the image.
  const std::size_t fitting = bytes.size() > kHeaderSize ? (bytes.size() - kHeaderSize) / kSlotSize : 0;
  const std::size_t slots = std::min((tapeDirectorySize(bytes) - kHeaderSize) / kSlotSize, fitting);
  listing.tapeSlots = static_cast<int>(slots);

  std::vector<Entry> entries;
  for (std::size_t i = 0; i < slots; ++i)
    entries.push_back(readSlot(bytes.substr(kHeaderSize + i * kSlotSize, kSlotSize)));
  for (Entry& entry : entries) {
    if (entry.entryType == 0) continue;
    entry.typeByte = entry.statedType;
    if (!isFileType(entry.statedType)) {
      entry.typeByte = kPrgClosed;
      entry.typeDefaulted = true;
    }
    if (entry.entryType != kTapeFile) {
      entry.problem = Problem::notAFile;
    } else {
      settleData(entries, entry, bytes);
    }
  }
  for (Entry& entry : entries) {
    if (entry.entryType == 0) {
      ++listing.freeSlots;
    } else {
      listing.entries.push_back(std::move(entry));
    }
  }
  return listing;
}

}  // namespace image
