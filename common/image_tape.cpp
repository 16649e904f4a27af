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
  // A file of no data may start right at the tape's end.
  const bool noData = entry.statedEnd == entry.startAddress;
  if (entry.dataOffset > bytes.size() || (entry.dataOffset == bytes.size() && !noData)) {
    entry.problem = Problem::dataPastEnd;
    return;
  }
  const std::uint32_t limit = dataLimit(entries, entry, bytes.size());
  std::uint64_t length = entry.statedEnd >= entry.startAddress ? entry.statedEnd - entry.startAddress : 0;
  entry.endMended = entry.statedEnd == kOldToolsEnd || entry.statedEnd < entry.startAddress ||
                    entry.dataOffset + length > bytes.size();
  if (entry.endMended) length = std::min<std::uint64_t>(limit - entry.dataOffset, 0x10000u - entry.startAddress);
  entry.usedEnd = static_cast<std::uint32_t>(entry.startAddress + length);
  // An old tool's end that the data really reach needs no mending.
  entry.endMended = entry.endMended && entry.usedEnd != entry.statedEnd;
  entry.size = static_cast<std::size_t>(length) + 2;
  entry.blocks = blocksFor(entry.size);
}

// Notes, for each file, one other file whose data overlap its own: sorted by
// data offset, each file is compared with the earlier one reaching furthest.
void noteOverlaps(std::vector<Entry>& entries) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].isFile() && entries[i].size > 2) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return entries[a].dataOffset < entries[b].dataOffset; });
  std::uint64_t reach = 0;
  std::size_t reacher = 0;
  for (const std::size_t i : order) {
    Entry& entry = entries[i];
    const std::uint64_t end = std::uint64_t{entry.dataOffset} + (entry.size - 2);
    if (reach > entry.dataOffset) {
      entry.overlapsEntry = static_cast<int>(reacher + 1);
      if (entries[reacher].overlapsEntry == 0) entries[reacher].overlapsEntry = static_cast<int>(i + 1);
    }
    if (end > reach) {
      reach = end;
      reacher = i;
    }
  }
}

// The slots that make the directory: those the header claims, as far as
// they lie within the image and before the first data a file entry read so
// far points to (an offset inside the slots already read points nowhere sane).
std::vector<Entry> readSlots(std::string_view bytes, std::size_t claimed) {
  std::vector<Entry> entries;
  std::uint64_t limit = bytes.size();
  for (std::size_t i = 0; i < claimed; ++i) {
    const std::uint64_t slotEnd = kHeaderSize + (i + 1) * kSlotSize;
    if (slotEnd > limit) break;
    entries.push_back(readSlot(bytes.substr(kHeaderSize + i * kSlotSize, kSlotSize)));
    entries.back().entryOffset = kHeaderSize + i * kSlotSize;
    const Entry& entry = entries.back();
    if (entry.entryType == kTapeFile && entry.dataOffset >= slotEnd)
      limit = std::min<std::uint64_t>(limit, entry.dataOffset);
  }
  return entries;
}

}  // namespace

std::uint64_t outputBytes(const Listing& listing) {
  std::uint64_t total = 0;
  for (const Entry& entry : listing.entries)
    if (entry.isFile()) total += entry.size;
  return total;
}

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
  // A header claiming no slot is still read for one: some tools leave both counts 0.
  const std::size_t read = (tapeDirectorySize(bytes) - kHeaderSize) / kSlotSize;
  std::vector<Entry> entries = readSlots(bytes, read);
  listing.tapeSlots = static_cast<int>(entries.size());
  listing.tapeSlotsClaimed = static_cast<int>(std::max<std::size_t>(wordAt(bytes, 34), wordAt(bytes, 36)));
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
  std::vector<Entry> used;
  for (Entry& entry : entries) {
    if (entry.entryType == 0) {
      ++listing.freeSlots;
    } else {
      used.push_back(std::move(entry));
    }
  }
  noteOverlaps(used);
  listing.entries = std::move(used);
  return listing;
}

}  // namespace image
