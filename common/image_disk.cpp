// Disk images: 256-byte sectors track after track, then optionally one error
// byte per sector. The 1541 (D64) and 1571 (D71) keep the BAM and disk name
// at 18/0 and the directory from 18/1 on; the 1581 (D81) keeps its header at
// 40/0, the BAM at 40/1 and 40/2 and the directory from 40/3 on. Like the
// drives themselves, the walker starts the directory at the fixed sector and
// does not trust the header's link.
#include <algorithm>
#include <array>
#include <cctype>

#include "common/container.h"
#include "common/image.h"
#include "common/image_bytes.h"

namespace image {

namespace {

using detail::byteAt;
using detail::wordAt;

constexpr std::size_t kSectorSize = 256;
constexpr std::size_t kEntrySize = 32;

struct Geometry {
  std::string_view format;
  int tracks = 0;
  int headerTrack = 18;  // disk name, and the directory's track
  int directorySector = 1;
};

struct Disk {
  std::string_view bytes;
  Geometry geometry;
  std::vector<std::size_t> trackStart;  // byte offset of sector 0 of each track, index = track
  std::size_t sectorCount = 0;
};

int sectorsPerTrack(const Geometry& g, int track) {
  if (g.format == "D81") return 40;
  const int side = track > 35 && g.format == "D71" ? track - 35 : track;
  if (side <= 17) return 21;
  if (side <= 24) return 19;
  if (side <= 30) return 18;
  return 17;
}

std::size_t geometryBytes(const Geometry& g) {
  std::size_t total = 0;
  for (int t = 1; t <= g.tracks; ++t) total += static_cast<std::size_t>(sectorsPerTrack(g, t)) * kSectorSize;
  return total;
}

constexpr Geometry kD64{"D64", 35}, kD64Forty{"D64", 40}, kD64FortyTwo{"D64", 42}, kD71{"D71", 70},
    kD81{"D81", 80, 40, 3};

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// The geometry whose size (with or without error bytes) the image has; failing
// that, the family the extension names, the smallest that holds the image.
Geometry chooseGeometry(std::size_t size, std::string_view extension) {
  for (const Geometry& g : {kD64, kD64Forty, kD64FortyTwo, kD71, kD81}) {
    const std::size_t bytes = geometryBytes(g);
    if (size == bytes || size == bytes + bytes / kSectorSize) return g;
  }
  const std::string e = upper(extension);
  if (e == "D71") return kD71;
  if (e == "D81") return kD81;
  for (const Geometry& g : {kD64, kD64Forty, kD64FortyTwo})
    if (size <= geometryBytes(g)) return g;
  return kD64FortyTwo;
}

// The geometry a listing was read with.
Geometry geometryOf(const Listing& listing) {
  for (const Geometry& g : {kD64, kD64Forty, kD64FortyTwo, kD71, kD81})
    if (g.format == listing.format && g.tracks == listing.tracks) return g;
  return kD64;
}

Disk layDisk(std::string_view bytes, const Geometry& geometry) {
  Disk disk{bytes, geometry, {}, 0};
  disk.trackStart.assign(static_cast<std::size_t>(disk.geometry.tracks) + 2, 0);
  std::size_t offset = 0;
  for (int t = 1; t <= disk.geometry.tracks; ++t) {
    disk.trackStart[static_cast<std::size_t>(t)] = offset;
    offset += static_cast<std::size_t>(sectorsPerTrack(disk.geometry, t)) * kSectorSize;
  }
  disk.sectorCount = offset / kSectorSize;
  return disk;
}

bool onDisk(const Disk& disk, int track, int sector) {
  return track >= 1 && track <= disk.geometry.tracks && sector >= 0 && sector < sectorsPerTrack(disk.geometry, track);
}

// Index of a sector counted over the whole disk (for the loop check).
std::size_t sectorIndex(const Disk& disk, int track, int sector) {
  return disk.trackStart[static_cast<std::size_t>(track)] / kSectorSize + static_cast<std::size_t>(sector);
}

// The 256 bytes of a sector on the disk, or empty when the image is cut short before it.
std::string_view sectorBytes(const Disk& disk, int track, int sector) {
  const std::size_t at = sectorIndex(disk, track, sector) * kSectorSize;
  if (at + kSectorSize > disk.bytes.size()) return {};
  return disk.bytes.substr(at, kSectorSize);
}

// One step along a chain of linked sectors: which problem, if any, the link
// to (track, sector) has.
enum class Step { ok, outside, missing, loop };
Step checkStep(const Disk& disk, std::vector<bool>& visited, int track, int sector) {
  if (!onDisk(disk, track, sector)) return Step::outside;
  if (sectorBytes(disk, track, sector).empty()) return Step::missing;
  const std::size_t index = sectorIndex(disk, track, sector);
  if (visited[index]) return Step::loop;
  visited[index] = true;
  return Step::ok;
}

Problem problemOf(Step step) {
  switch (step) {
    case Step::outside: return Problem::linkOutside;
    case Step::missing: return Problem::sectorMissing;
    case Step::loop: return Problem::chainLoop;
    case Step::ok: break;
  }
  return Problem::none;
}

DirectoryProblem directoryProblemOf(Step step) {
  switch (step) {
    case Step::outside: return DirectoryProblem::linkOutside;
    case Step::missing: return DirectoryProblem::sectorMissing;
    case Step::loop: return DirectoryProblem::loop;
    case Step::ok: break;
  }
  return DirectoryProblem::none;
}

// A file's data: the chain from its first sector, 254 bytes of each sector,
// and of the last one (link track 0) the bytes up to the index its second
// byte gives. Counts the file's size into the entry, and appends its bytes to
// `file` when one is given, and where they lie to `ranges` when given (the
// walk is the same every time, so what is counted is what is gathered).
void readChain(const Disk& disk, Entry& entry, int track, int sector, std::string* file,
               std::vector<ByteRange>* ranges = nullptr) {
  std::vector<bool> visited(disk.sectorCount, false);
  entry.size = 0;
  while (true) {
    const Step step = checkStep(disk, visited, track, sector);
    if (step != Step::ok) {
      entry.problem = problemOf(step);
      entry.problemTrack = track;
      entry.problemSector = sector;
      entry.size = 0;
      if (file) file->clear();
      if (ranges) ranges->clear();
      return;
    }
    const std::string_view s = sectorBytes(disk, track, sector);
    const int nextTrack = static_cast<int>(byteAt(s, 0));
    const int nextSector = static_cast<int>(byteAt(s, 1));
    const std::string_view data =
        nextTrack == 0 ? s.substr(2, nextSector >= 2 ? static_cast<std::size_t>(nextSector) - 1 : 0) : s.substr(2);
    entry.size += data.size();
    if (file) file->append(data);
    if (ranges) ranges->push_back({sectorIndex(disk, track, sector) * kSectorSize + 2, data.size()});
    if (nextTrack == 0) return;
    track = nextTrack;
    sector = nextSector;
  }
}

bool allZero(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

// One 32-byte directory entry (its first two bytes are the sector's link or unused).
void readEntry(const Disk& disk, std::string_view raw, Listing& listing) {
  const auto type = static_cast<unsigned char>(byteAt(raw, 2));
  if (type == 0 && allZero(raw.substr(2))) return;  // an empty slot
  Entry entry;
  entry.entryOffset = static_cast<std::size_t>(raw.data() - disk.bytes.data());
  entry.statedType = type;
  entry.typeByte = type;
  entry.name = std::string(detail::withoutPadding(raw.substr(5, 16), "\xA0"));
  entry.blocks = wordAt(raw, 30);
  if (type == 0) {
    entry.problem = Problem::scratched;
    listing.entries.push_back(std::move(entry));
    return;
  }
  constexpr int kPartition = 5;
  if ((type & container::kTypeMask) == kPartition && disk.geometry.format == "D81") {
    entry.problem = Problem::partition;
    listing.entries.push_back(std::move(entry));
    return;
  }
  if ((type & container::kTypeMask) > container::typeRel) {
    entry.typeByte = static_cast<unsigned char>((type & 0xC0) | container::typePrg);
    entry.typeDefaulted = true;
  }
  if ((type & container::kTypeMask) == container::typeRel) entry.recordLength = static_cast<int>(byteAt(raw, 23));
  const int track = static_cast<int>(byteAt(raw, 3));
  const int sector = static_cast<int>(byteAt(raw, 4));
  if (track == 0) {
    entry.problem = Problem::tooShort;  // no sector at all: not even a load address
  } else {
    entry.firstTrack = track;
    entry.firstSector = sector;
    readChain(disk, entry, track, sector, nullptr);
    if (entry.isFile() && entry.size < 2) entry.problem = Problem::tooShort;
  }
  listing.entries.push_back(std::move(entry));
}

void readDirectory(const Disk& disk, Listing& listing) {
  std::vector<bool> visited(disk.sectorCount, false);
  int track = disk.geometry.headerTrack;
  int sector = disk.geometry.directorySector;
  while (track != 0) {
    const Step step = checkStep(disk, visited, track, sector);
    if (step != Step::ok) {
      listing.directoryProblem = directoryProblemOf(step);
      listing.directoryTrack = track;
      listing.directorySector = sector;
      return;
    }
    const std::string_view s = sectorBytes(disk, track, sector);
    for (std::size_t i = 0; i < kSectorSize; i += kEntrySize) readEntry(disk, s.substr(i, kEntrySize), listing);
    track = static_cast<int>(byteAt(s, 0));
    sector = static_cast<int>(byteAt(s, 1));
  }
}

// Free blocks as the drive counts them: the BAM's count for every track but
// the directory's, over the tracks the drive itself formats.
int freeBlocks(const Disk& disk) {
  int free = 0;
  if (disk.geometry.format == "D81") {
    for (int half = 0; half < 2; ++half) {
      const std::string_view bam = sectorBytes(disk, 40, 1 + half);
      for (int i = 0; i < 40; ++i)
        if (half * 40 + i + 1 != 40) free += static_cast<int>(byteAt(bam, 0x10 + 6 * static_cast<std::size_t>(i)));
    }
    return free;
  }
  const std::string_view bam = sectorBytes(disk, 18, 0);
  for (int t = 1; t <= 35; ++t)
    if (t != 18) free += static_cast<int>(byteAt(bam, 4 + 4 * static_cast<std::size_t>(t - 1)));
  if (disk.geometry.format == "D71")
    for (int t = 36; t <= 70; ++t)
      if (t != 53) free += static_cast<int>(byteAt(bam, 0xDD + static_cast<std::size_t>(t - 36)));
  return free;
}

}  // namespace

std::vector<ByteRange> detail::diskFileRanges(std::string_view bytes, const Listing& listing, const Entry& entry) {
  const Disk disk = layDisk(bytes, geometryOf(listing));
  Entry walked = entry;
  std::vector<ByteRange> ranges;
  readChain(disk, walked, entry.firstTrack, entry.firstSector, nullptr, &ranges);
  return ranges;
}

std::string detail::diskFileBytes(std::string_view bytes, const Listing& listing, const Entry& entry) {
  const Disk disk = layDisk(bytes, geometryOf(listing));
  Entry walked = entry;
  std::string file;
  file.reserve(entry.size);
  readChain(disk, walked, entry.firstTrack, entry.firstSector, &file);
  return file;
}

Listing walkDisk(std::string_view bytes, std::string_view extension) {
  const Disk disk = layDisk(bytes, chooseGeometry(bytes.size(), extension));
  Listing listing;
  listing.kind = Kind::disk;
  listing.format = disk.geometry.format;
  listing.tracks = disk.geometry.tracks;
  listing.truncated = bytes.size() < disk.sectorCount * kSectorSize;
  const bool d81 = disk.geometry.format == "D81";
  const std::string_view header = sectorBytes(disk, disk.geometry.headerTrack, 0);
  if (header.empty()) {
    listing.directoryProblem = DirectoryProblem::headerMissing;
    listing.directoryTrack = disk.geometry.headerTrack;
    return listing;
  }
  listing.title = std::string(header.substr(d81 ? 0x04 : 0x90, 16));
  listing.diskId = std::string(header.substr(d81 ? 0x16 : 0xA2, 5));
  listing.blocksFree = freeBlocks(disk);
  readDirectory(disk, listing);
  return listing;
}

}  // namespace image
