/*
 * Formats, recognises, checks and edits D64, D71, D81 and T64 images held in the caller's byte
 * string. A Form, as formOf gives it, drives the geometry helpers that turn track and sector into
 * byte offsets, and isFree and setFree reach the BAM through them. Disk writes choose sectors with
 * nextSector; tape writes fill a directory slot and append the data. The edit calls that take an
 * entry offset verify it through isEntryAt first. The Form must match the bytes, since writes by
 * offset are not bounds-checked.
 */
#include "common/image_write.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "common/container.h"
#include "common/image.h"

namespace image::write {

namespace {

constexpr std::size_t kSectorSize = 256;
constexpr std::size_t kEntrySize = 32;
constexpr unsigned char kPadding = 0xA0;

// Reads past the end give 0, which the chain walkers take as link track 0, the end of a chain.
unsigned byteAt(std::string_view bytes, std::size_t at) {
  return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0u;
}
// Keeps the low byte only, so callers may pass a wider or wrapped value; the offset must lie
// inside the string.
void putByte(std::string& bytes, std::size_t at, unsigned value) { bytes[at] = static_cast<char>(value & 0xFF); }
void putWord(std::string& bytes, std::size_t at, unsigned value) {
  putByte(bytes, at, value);
  putByte(bytes, at + 1, value >> 8);
}
unsigned wordAt(std::string_view bytes, std::size_t at) { return byteAt(bytes, at) | byteAt(bytes, at + 1) << 8; }

// ------------------------------------------------------------ disk layout ---

int sectorsOn(const Form& form, int track) {
  if (form.format == Format::d81) return 40;
  // The 1571's second side repeats the zones of the first: track 36 has 21 sectors like track 1,
  // and track 70 has 17 like track 35.
  const int side = track > 35 && form.format == Format::d71 ? track - 35 : track;
  if (side <= 17) return 21;
  if (side <= 24) return 19;
  if (side <= 30) return 18;
  return 17;
}

int directoryTrack(const Form& form) { return form.format == Format::d81 ? 40 : 18; }
int firstDirectorySector(const Form& form) { return form.format == Format::d81 ? 3 : 1; }
// The step nextSector takes within a track. With 10 on an empty 21-sector track, a file starting
// at sector 0 goes on to 10, 20 and then 8: 30 less 21 is 9, less the one step back.
int fileInterleave(const Form& form) {
  switch (form.format) {
    case Format::d71: return 6;
    case Format::d81: return 1;
    default: return 10;
  }
}
int directoryInterleave(const Form& form) { return form.format == Format::d81 ? 1 : 3; }

std::size_t sectorCount(const Form& form) {
  std::size_t n = 0;
  for (int t = 1; t <= form.tracks; ++t) n += static_cast<std::size_t>(sectorsOn(form, t));
  return n;
}

bool onDisk(const Form& form, int track, int sector) {
  return track >= 1 && track <= form.tracks && sector >= 0 && sector < sectorsOn(form, track);
}

// Sectors before track 1..35 of a 1541 side: four zones of 21, 19, 18 and 17.
std::size_t sideIndex(int track) {
  const auto t = static_cast<std::size_t>(track);
  // Each constant is the sum of the zones before it: 17 * 21 = 357, plus 7 * 19 = 490, plus 6 * 18
  // = 598. Track 20 thus starts at 357 + 2 * 19 = 395.
  if (t <= 18) return (t - 1) * 21;
  if (t <= 25) return 357 + (t - 18) * 19;
  if (t <= 31) return 490 + (t - 25) * 18;
  return 598 + (t - 31) * 17;  // on past track 35 for 40-track images
}

std::size_t indexOf(const Form& form, int track, int sector) {
  const auto s = static_cast<std::size_t>(sector);
  if (form.format == Format::d81) return static_cast<std::size_t>(track - 1) * 40 + s;
  // 683 is the sector count of one whole side, 598 + 5 * 17, so track 36 follows directly on the
  // last sector of track 35.
  if (form.format == Format::d71 && track > 35) return 683 + sideIndex(track - 35) + s;
  return sideIndex(track) + s;
}

std::size_t offsetOf(const Form& form, int track, int sector) { return indexOf(form, track, sector) * kSectorSize; }

// Where one track's BAM entry lies: its free count and its bitmap (bit set =
// sector free). Absent for tracks the BAM does not cover.
struct BamEntry {
  std::size_t count = 0;
  std::size_t bitmap = 0;
  int bitmapBytes = 0;
};

std::optional<BamEntry> bamEntry(const Form& form, int track) {
  const std::size_t bam18 = offsetOf(form, 18, 0);
  switch (form.format) {
    case Format::d81: {
      if (track < 1 || track > 80) return {};
      // Tracks 1 to 40 are in the first BAM sector and 41 to 80 in the second, six bytes for each:
      // the count, then five bitmap bytes for 40 sectors. Track 41 starts again at 0x10.
      const std::size_t sector = offsetOf(form, 40, track <= 40 ? 1 : 2);
      const std::size_t at = sector + 0x10 + 6 * static_cast<std::size_t>((track - 1) % 40);
      return BamEntry{at, at + 1, 5};
    }
    case Format::d71:
      // On the second side the count and the bitmap lie apart: the counts in 18/0 from 0xDD on,
      // the bitmaps in 53/0, three bytes a track. Track 37 has its count at 0xDE and its bitmap at
      // byte 3. Code must therefore use both offsets and not assume that the bitmap follows the
      // count.
      if (track >= 36 && track <= 70) {
        const std::size_t bitmap = offsetOf(form, 53, 0) + 3 * static_cast<std::size_t>(track - 36);
        return BamEntry{bam18 + 0xDD + static_cast<std::size_t>(track - 36), bitmap, 3};
      }
      [[fallthrough]];
    case Format::d64:
      if (track >= 1 && track <= 35) {
        const std::size_t at = bam18 + 4 * static_cast<std::size_t>(track);
        return BamEntry{at, at + 1, 3};
      }
      // Without an extra BAM, tracks 36 to 40 have no entry, so they count as not free and take no
      // files.
      if (track >= 36 && track <= 40 && form.format == Format::d64 && form.extraBamOffset != 0) {
        const std::size_t at =
            bam18 + static_cast<std::size_t>(form.extraBamOffset) + 4 * static_cast<std::size_t>(track - 36);
        return BamEntry{at, at + 1, 3};
      }
      return {};
    case Format::t64: break;
  }
  return {};
}

bool isFree(std::string_view bytes, const Form& form, int track, int sector) {
  const auto entry = bamEntry(form, track);
  // A track the BAM does not cover reads as allocated, which keeps the allocator from handing out
  // its sectors.
  if (!entry) return false;
  return (byteAt(bytes, entry->bitmap + static_cast<std::size_t>(sector / 8)) >> (sector % 8)) & 1;
}

void setFree(std::string& bytes, const Form& form, int track, int sector, bool free) {
  const auto entry = bamEntry(form, track);
  // Leaving early when the bit already has the wanted value keeps the count right: freeing a free
  // sector twice would otherwise add to it twice.
  if (!entry || isFree(bytes, form, track, sector) == free) return;
  const std::size_t at = entry->bitmap + static_cast<std::size_t>(sector / 8);
  const unsigned bit = 1u << (sector % 8);
  putByte(bytes, at, free ? byteAt(bytes, at) | bit : byteAt(bytes, at) & ~bit);
  // The count moves together with the bit. checkBam compares the two, so a bitmap change made
  // elsewhere must adjust the count as well.
  putByte(bytes, entry->count, byteAt(bytes, entry->count) + (free ? 1 : -1));
}

constexpr std::array<unsigned char, 256> kBitsSet = [] {
  std::array<unsigned char, 256> bits{};
  for (unsigned i = 0; i < 256; ++i) bits[i] = static_cast<unsigned char>(std::popcount(i));
  return bits;
}();

// Free sectors of the track by its bitmap.
int freeOn(std::string_view bytes, const Form& form, int track) {
  const auto entry = bamEntry(form, track);
  if (!entry) return 0;
  const int n = sectorsOn(form, track);
  int free = 0;
  for (int i = 0; i * 8 < n; ++i) {
    // Masks off bitmap bits beyond the track's last sector. For 21 sectors the third byte holds 21
    // - 16 = 5 valid bits, mask 0x1F; stray higher bits would otherwise count as free sectors that
    // freeSectorFrom cannot find.
    const unsigned valid = n - i * 8 >= 8 ? 0xFFu : (1u << (n - i * 8)) - 1;
    free += kBitsSet[byteAt(bytes, entry->bitmap + static_cast<std::size_t>(i)) & valid];
  }
  return free;
}

// Sectors the drive keeps allocated outside any chain: the BAM and header,
// and the 1571's whole second-side BAM track.
bool isReserved(const Form& form, int track, int sector) {
  // The first directory sector, 40/3 or 18/1, is not listed here, because the directory chain
  // itself owns it in checkBam.
  if (form.format == Format::d81) return track == 40 && sector <= 2;
  if (form.format == Format::d71 && track == 53) return true;
  return track == 18 && sector == 0;
}

void markWritten(std::string& bytes, const Form& form, int track, int sector) {
  if (form.errorBytes) putByte(bytes, sectorCount(form) * kSectorSize + indexOf(form, track, sector), 0x01);
}

// Whether the BAM covers the track.
bool inBam(const Form& form, int track) {
  // Must agree with bamEntry: trackOrder admits tracks by this test, and blocksFree then uses
  // their entries without checking that they exist.
  if (track < 1) return false;
  switch (form.format) {
    case Format::d81: return track <= 80;
    case Format::d71: return track <= 70;
    case Format::d64: return track <= 35 || (track <= 40 && form.extraBamOffset != 0);
    case Format::t64: break;
  }
  return false;
}

// The tracks files go on, in the order the drive tries them: nearest to the
// directory track first, outwards (the 1571: side one, then side two from
// track 53 outwards).
struct TrackOrder {
  // Large enough for the longest order, the 79 tracks of a D81 without its directory track.
  std::array<int, 80> tracks{};
  int count = 0;
  const int* begin() const { return tracks.data(); }
  const int* end() const { return tracks.data() + count; }
  bool has(int track) const { return std::find(begin(), end(), track) != end(); }
};

TrackOrder trackOrder(const Form& form) {
  TrackOrder order;
  auto around = [&](int centre, int low, int high) {
    // Starting at distance 1 leaves the centre track out, so files stay off it. The loop runs on
    // until both sides are used up: for a 35-track D64 it gives 17, 19, 16, 20 and so on to 1, 35.
    for (int d = 1; centre - d >= low || centre + d <= high; ++d) {
      if (centre - d >= low && inBam(form, centre - d))
        order.tracks[static_cast<std::size_t>(order.count++)] = centre - d;
      if (centre + d <= high && inBam(form, centre + d))
        order.tracks[static_cast<std::size_t>(order.count++)] = centre + d;
    }
  };
  switch (form.format) {
    case Format::d81: around(40, 1, 80); break;
    case Format::d71:
      around(18, 1, 35);
      around(53, 36, 70);
      break;
    default: around(18, 1, form.tracks); break;
  }
  return order;
}

// Counts from the bitmaps, as the allocator does, and over the same tracks, so addFile can rely on
// the result before it changes a byte. blocksFree reads the stored counts instead.
int freeForFiles(std::string_view bytes, const Form& form) {
  int free = 0;
  for (const int t : trackOrder(form)) free += freeOn(bytes, form, t);
  return free;
}

// The first free sector on the track at or after `from`, cyclically; -1 when none.
int freeSectorFrom(std::string_view bytes, const Form& form, int track, int from) {
  const int n = sectorsOn(form, track);
  for (int i = 0; i < n; ++i) {
    const int s = (from + i) % n;
    if (isFree(bytes, form, track, s)) return s;
  }
  return -1;
}

// The next sector after (track, sector) with the interleave: on the same
// track while it has room (the 1541 and 1571 step one sector back after
// wrapping round), else the next track outwards, else the first track of the
// order with room. False when the disk is full.
bool nextSector(std::string_view bytes, const Form& form, int interleave, int& track, int& sector) {
  // The caller must already have marked the current sector as used. Otherwise this test and the
  // search below could count it as room and hand it out again.
  if (freeOn(bytes, form, track) > 0) {
    const int n = sectorsOn(form, track);
    int s = sector + interleave;
    if (s >= n) {
      s -= n;
      // Sector 15 with interleave 10 on 21 sectors gives 25, wraps to 4 and steps back to 3. A
      // wrap that lands exactly on 0 stays there.
      if (form.format != Format::d81 && s > 0) --s;
    }
    sector = freeSectorFrom(bytes, form, track, s);
    return true;
  }
  const TrackOrder order = trackOrder(form);
  // Outwards means away from the centre of the track's own side: from 17 to 16, from 19 to 20, and
  // on a 1571's second side from 54 to 55.
  const int centre = form.format == Format::d71 && track > 35 ? 53 : directoryTrack(form);
  const int outwards = track + (track < centre ? -1 : 1);
  if (order.has(outwards) && freeOn(bytes, form, outwards) > 0) {
    track = outwards;
    sector = freeSectorFrom(bytes, form, track, 0);
    return true;
  }
  // Reached when the neighbour is full or not in the order, as past track 1. The search then
  // restarts nearest the centre, which also lets a file cross over to the other half of the disk.
  for (const int t : order) {
    if (freeOn(bytes, form, t) > 0) {
      track = t;
      sector = freeSectorFrom(bytes, form, t, 0);
      return true;
    }
  }
  return false;
}

// Picks where a file starts: the lowest free sector of the first track in the order that has room.
// On a freshly formatted D64 that is 17/0. On false, track and sector are left as they were.
bool firstSector(std::string_view bytes, const Form& form, int& track, int& sector) {
  for (const int t : trackOrder(form)) {
    if (freeOn(bytes, form, t) > 0) {
      track = t;
      sector = freeSectorFrom(bytes, form, t, 0);
      return true;
    }
  }
  return false;
}

// The directory's sectors in chain order; empty when the chain is broken.
std::vector<std::pair<int, int>> directorySectors(std::string_view bytes, const Form& form) {
  std::vector<std::pair<int, int>> sectors;
  std::vector<bool> seen(sectorCount(form), false);
  int track = directoryTrack(form);
  int sector = firstDirectorySector(form);
  while (track != 0) {
    // The bounds test comes first because indexOf is meaningful only for sectors on the disk, and
    // seen is indexed by its result.
    if (!onDisk(form, track, sector) || seen[indexOf(form, track, sector)]) return {};
    seen[indexOf(form, track, sector)] = true;
    sectors.emplace_back(track, sector);
    const std::size_t at = offsetOf(form, track, sector);
    track = static_cast<int>(byteAt(bytes, at));
    sector = static_cast<int>(byteAt(bytes, at + 1));
  }
  return sectors;
}

// Calls visit(track, sector) for each directory sector in chain order until
// it returns false; false when the chain leads off the disk or runs longer
// than the disk (a loop). No allocation: the writer's hot path.
template <class Visit>
bool walkDirectory(std::string_view bytes, const Form& form, Visit visit) {
  int track = directoryTrack(form);
  int sector = firstDirectorySector(form);
  for (std::size_t steps = sectorCount(form); track != 0; --steps) {
    // A chain without a loop has at most as many sectors as the disk, so running out of steps
    // proves a loop without keeping a visited list. A visitor may see a sector more than once
    // before that.
    if (steps == 0 || !onDisk(form, track, sector)) return false;
    // Stopping early counts as success: what lies further down the chain has not been examined.
    if (!visit(track, sector)) return true;
    const std::size_t at = offsetOf(form, track, sector);
    track = static_cast<int>(byteAt(bytes, at));
    sector = static_cast<int>(byteAt(bytes, at + 1));
  }
  return true;
}

// Offsets of every directory entry, in order.
std::vector<std::size_t> entryOffsets(std::string_view bytes, const Form& form) {
  std::vector<std::size_t> entries;
  // A broken directory chain gives no entries at all, not those before the break, because
  // directorySectors then returns an empty list.
  for (const auto& [t, s] : directorySectors(bytes, form))
    for (std::size_t i = 0; i < kSectorSize; i += kEntrySize) entries.push_back(offsetOf(form, t, s) + i);
  return entries;
}

constexpr int kPartitionCode = 5;

// Every sector of a chain from (track, sector), in order; false when it loops
// or leads off the disk.
bool chainOf(std::string_view bytes, const Form& form, int track, int sector, std::vector<std::pair<int, int>>& chain) {
  std::vector<bool> seen(sectorCount(form), false);
  while (track != 0) {
    if (!onDisk(form, track, sector) || seen[indexOf(form, track, sector)]) return false;
    seen[indexOf(form, track, sector)] = true;
    chain.emplace_back(track, sector);
    const std::size_t at = offsetOf(form, track, sector);
    track = static_cast<int>(byteAt(bytes, at));
    sector = static_cast<int>(byteAt(bytes, at + 1));
  }
  return true;
}

// The sectors one entry owns: its data chain, a REL file's side sectors, a
// 1581 partition's run of sectors. False when a chain is broken.
bool sectorsOfEntry(std::string_view bytes, const Form& form, std::size_t entry,
                    std::vector<std::pair<int, int>>& owned) {
  const unsigned type = byteAt(bytes, entry + 2);
  const int track = static_cast<int>(byteAt(bytes, entry + 3));
  const int sector = static_cast<int>(byteAt(bytes, entry + 4));
  if ((type & 0x0F) == kPartitionCode && form.format == Format::d81) {
    int t = track, s = sector;
    // A partition has no links; its sectors are a run whose length is the entry's block count.
    // Three blocks from 10/38 are 10/38, 10/39 and 11/0. The bounds test inside the loop fails a
    // run that passes the last track.
    for (unsigned n = wordAt(bytes, entry + 30); n > 0; --n) {
      if (!onDisk(form, t, s)) return false;
      owned.emplace_back(t, s);
      if (++s == sectorsOn(form, t)) {
        s = 0;
        ++t;
      }
    }
    return true;
  }
  if (!chainOf(bytes, form, track, sector, owned)) return false;
  // A REL file owns a second chain, its side sectors, which starts at bytes 21 and 22 of the
  // entry. Left out, checkBam would report those sectors as allocated but unused, and scratching
  // would not free them.
  if ((type & 0x0F) == 4)
    return chainOf(bytes, form, static_cast<int>(byteAt(bytes, entry + 21)),
                   static_cast<int>(byteAt(bytes, entry + 22)), owned);
  return true;
}

// The raw 16 bytes, padding included. Names compared with it must be filled to 16 with 0xA0, as
// paddedName does; a shorter one does not match.
std::string_view nameAt(std::string_view bytes, std::size_t entry) { return bytes.substr(entry + 5, 16); }

// Gives the first entry in directory order with this name, passing over entries whose type byte is
// 0. The walk's result is ignored, so a name found ahead of a break in the chain still counts.
std::optional<std::size_t> entryNamed(std::string_view bytes, const Form& form, std::string_view name) {
  std::optional<std::size_t> found;
  walkDirectory(bytes, form, [&](int t, int s) {
    const std::size_t at = offsetOf(form, t, s);
    for (std::size_t e = at; e < at + kSectorSize && !found; e += kEntrySize)
      if (byteAt(bytes, e + 2) != 0 && nameAt(bytes, e) == name) found = e;
    return !found;
  });
  return found;
}

// A free directory slot, adding a directory sector on the directory track
// when every slot is taken (only when `take` is set: else the bytes stay as
// they are); empty when the track is full.
std::optional<std::size_t> freeSlot(std::string& bytes, const Form& form, bool take) {
  std::optional<std::size_t> slot;
  int lastTrack = 0, lastSector = 0;
  const bool whole = walkDirectory(bytes, form, [&](int t, int s) {
    lastTrack = t;
    lastSector = s;
    const std::size_t at = offsetOf(form, t, s);
    for (std::size_t e = at; e < at + kSectorSize && !slot; e += kEntrySize)
      if (byteAt(bytes, e + 2) == 0) slot = e;
    return !slot;
  });
  // A chain that breaks before a free slot turns up gives none: its last sector is not known, so
  // nothing could be linked on. A slot found earlier ends the walk first and is used.
  if (!whole) return {};
  if (slot) return slot;
  const int track = directoryTrack(form);
  // This must hold before nextSector is called, which otherwise moves to another track; the
  // directory grows on its own track only.
  if (freeOn(bytes, form, track) == 0) return {};
  int t = track, s = lastSector;
  nextSector(bytes, form, directoryInterleave(form), t, s);
  if (t != track) return {};
  // The answer for a trial call is where the new sector would go. addFile uses this to learn that
  // there is room before it changes the image.
  if (!take) return offsetOf(form, t, s);
  const std::size_t last = offsetOf(form, lastTrack, lastSector);
  // Links the old last sector to the new one. The new sector is then zeroed, which makes its eight
  // entries free, and gets link 0 with 0xFF so that the chain ends there. Its first entry is the
  // slot returned.
  putByte(bytes, last, static_cast<unsigned>(t));
  putByte(bytes, last + 1, static_cast<unsigned>(s));
  const std::size_t at = offsetOf(form, t, s);
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at),
            bytes.begin() + static_cast<std::ptrdiff_t>(at + kSectorSize), '\0');
  putByte(bytes, at + 1, 0xFF);
  setFree(bytes, form, t, s, false);
  markWritten(bytes, form, t, s);
  return at;
}

// ------------------------------------------------------------------ tape ---

constexpr std::size_t kTapeHeader = 64;
constexpr std::size_t kSlot = 32;
constexpr std::size_t kTapeSlots = 30;

std::size_t reservedSlots(std::string_view bytes) {
  // Slots the header claims but the image has no bytes for are left out, so the loops over slots
  // stay inside the string. An image no longer than its header has none.
  const std::size_t fitting = bytes.size() > kTapeHeader ? (bytes.size() - kTapeHeader) / kSlot : 0;
  return std::min((tapeDirectorySize(bytes) - kTapeHeader) / kSlot, fitting);
}

// Gives the 16-byte form in which T64 names are stored: trailing 0xA0 padding is dropped and the
// rest filled with spaces. tapeSlotNamed puts the wanted name through it too, so a name padded for
// a disk also matches on tape.
std::string tapeName(std::string_view name) {
  std::string padded(name.substr(0, std::min<std::size_t>(name.size(), 16)));
  while (!padded.empty() && static_cast<unsigned char>(padded.back()) == kPadding) padded.pop_back();
  padded.resize(16, ' ');
  return padded;
}

void countUsedSlots(std::string& bytes) {
  unsigned used = 0;
  for (std::size_t i = 0; i < reservedSlots(bytes); ++i) used += byteAt(bytes, kTapeHeader + i * kSlot) != 0 ? 1 : 0;
  putWord(bytes, 36, used);
}

std::optional<std::size_t> tapeSlotNamed(std::string_view bytes, std::string_view name) {
  const std::string wanted = tapeName(name);
  for (std::size_t i = 0; i < reservedSlots(bytes); ++i) {
    const std::size_t slot = kTapeHeader + i * kSlot;
    if (byteAt(bytes, slot) == 0) continue;
    std::string stored(bytes.substr(slot + 16, 16));
    // Other tapes may fill names with 0xA0 or zero bytes; both are read as spaces here, in a copy,
    // so that the padding does not decide the match.
    std::replace(stored.begin(), stored.end(), '\xA0', ' ');
    std::replace(stored.begin(), stored.end(), '\0', ' ');
    if (stored == wanted) return slot;
  }
  return {};
}

// One more directory slot after the last: the data move up by one slot.
void growTapeDirectory(std::string& bytes) {
  const std::size_t slots = reservedSlots(bytes);
  const std::size_t at = kTapeHeader + slots * kSlot;
  for (std::size_t i = 0; i < slots; ++i) {
    const std::size_t slot = kTapeHeader + i * kSlot;
    if (byteAt(bytes, slot) == 0) continue;
    const std::uint32_t offset = wordAt(bytes, slot + 8) | static_cast<std::uint32_t>(wordAt(bytes, slot + 10)) << 16;
    // Data from the insertion point on move by 32 bytes, and their stored offsets must follow
    // before the slot goes in. Offsets below that point do not move. With 30 slots the limit is 64
    // + 30 * 32 = 1024, so an offset of 1024 becomes 1056.
    if (offset < at) continue;
    putWord(bytes, slot + 8, (offset + kSlot) & 0xFFFF);
    putWord(bytes, slot + 10, (offset + kSlot) >> 16);
  }
  bytes.insert(std::min(at, bytes.size()), kSlot, '\0');
  putWord(bytes, 34, static_cast<unsigned>(slots + 1));
}

AddFault addTapeFile(std::string& bytes, const File& file) {
  const unsigned start = wordAt(file.bytes, 0);
  const std::size_t length = file.bytes.size() - 2;
  // The data may fill memory to its last byte but not run past it: $C000 with $4000 bytes just
  // fits, and its end is then stored as 0. The test precedes the first change, so a refusal leaves
  // the tape as it was.
  if (start + length > 0x10000) return AddFault::tooLarge;
  std::optional<std::size_t> slot;
  for (std::size_t i = 0; i < reservedSlots(bytes) && !slot; ++i)
    if (byteAt(bytes, kTapeHeader + i * kSlot) == 0) slot = kTapeHeader + i * kSlot;
  if (!slot) {
    growTapeDirectory(bytes);
    slot = kTapeHeader + (reservedSlots(bytes) - 1) * kSlot;
  }
  // Taken after the directory may have grown, since growing it lengthens the image and moves where
  // the new data will start.
  const std::size_t offset = bytes.size();
  std::string entry(kSlot, '\0');
  putByte(entry, 0, 1);
  putByte(entry, 1, file.typeByte);
  putWord(entry, 2, start);
  putWord(entry, 4, (start + length) & 0xFFFF);  // a file reaching $FFFF ends at 0
  putWord(entry, 8, offset & 0xFFFF);
  putWord(entry, 10, offset >> 16);
  entry.replace(16, 16, tapeName(file.name));
  bytes.replace(*slot, kSlot, entry);
  // Skips the two load address bytes: a tape keeps the address in the slot, not with the data.
  bytes.append(file.bytes, 2);
  countUsedSlots(bytes);
  return AddFault::none;
}

std::string newTape(std::string_view name) {
  std::string bytes(kTapeHeader + kTapeSlots * kSlot, '\0');
  constexpr std::string_view kSignature = "C64S tape file";
  bytes.replace(0, kSignature.size(), kSignature);
  putWord(bytes, 32, 0x0101);
  // The used count at 36 stays 0 from the zero fill; countUsedSlots brings it up to date when
  // files are added or scratched.
  putWord(bytes, 34, kTapeSlots);
  std::string title(name.substr(0, std::min<std::size_t>(name.size(), 24)));
  while (!title.empty() && static_cast<unsigned char>(title.back()) == kPadding) title.pop_back();
  title.resize(24, ' ');
  bytes.replace(40, 24, title);
  return bytes;
}

// ------------------------------------------------------------- formatting ---

void formatBam(std::string& bytes, const Form& form) {
  for (int t = 1; t <= form.tracks; ++t) {
    const auto entry = bamEntry(form, t);
    if (!entry) continue;
    // Works because the new image is all zero: setFree raises each count from 0 as it sets the
    // bits. Track 1 of a D64 ends with count 21 and bitmap FF FF 1F.
    for (int s = 0; s < sectorsOn(form, t); ++s) setFree(bytes, form, t, s, true);
  }
}

std::string newDisk(Format format, std::string_view name, std::string_view id) {
  Form form;
  form.format = format;
  form.tracks = format == Format::d81 ? 80 : format == Format::d71 ? 70 : 35;
  std::string bytes(sectorCount(form) * kSectorSize, '\0');
  formatBam(bytes, form);
  const std::string padded = paddedName(name);
  std::string idBytes(id.substr(0, std::min<std::size_t>(id.size(), 2)));
  // A missing or short id is filled with the digit 0, so that the replacements below have their
  // exact lengths; a shorter text would shift the rest of the image.
  idBytes.resize(2, '0');
  if (format == Format::d81) {
    const std::size_t header = offsetOf(form, 40, 0);
    bytes.replace(header, 3, "\x28\x03\x44");
    bytes.replace(header + 4, 16, padded);
    // The text is joined from pieces because a hex escape takes in all hex digits after it:
    // written as one, \xA0 would swallow the 3 and the D.
    bytes.replace(header + 0x14, 9, "\xA0\xA0" + idBytes + "\xA0" + "3D\xA0\xA0");
    for (int half = 0; half < 2; ++half) {
      const std::size_t bam = offsetOf(form, 40, 1 + half);
      // The first BAM sector links to 40/2; the second ends the chain with 0 and 0xFF.
      putByte(bytes, bam, half == 0 ? 40 : 0);
      putByte(bytes, bam + 1, half == 0 ? 2 : 0xFF);
      putByte(bytes, bam + 2, 0x44);
      putByte(bytes, bam + 3, 0xBB);
      bytes.replace(bam + 4, 2, idBytes);
      putByte(bytes, bam + 6, 0xC0);
    }
    // Allocates the header, both BAM sectors and the first directory sector. This has to follow
    // formatBam, which marks the whole disk free.
    for (int s = 0; s <= 3; ++s) setFree(bytes, form, 40, s, false);
    putByte(bytes, offsetOf(form, 40, 3) + 1, 0xFF);
    return bytes;
  }
  const std::size_t bam = offsetOf(form, 18, 0);
  // Joined as a std::string so that the fourth byte is written even when it is 0, as it is for a
  // D64.
  bytes.replace(bam, 4, std::string("\x12\x01\x41", 3) + (format == Format::d71 ? '\x80' : '\0'));
  bytes.replace(bam + 0x90, 16, padded);
  bytes.replace(bam + 0xA0, 11, "\xA0\xA0" + idBytes + "\xA0" + "2A\xA0\xA0\xA0\xA0");
  setFree(bytes, form, 18, 0, false);
  setFree(bytes, form, 18, 1, false);
  if (format == Format::d71)
    for (int s = 0; s < sectorsOn(form, 53); ++s) setFree(bytes, form, 53, s, false);
  putByte(bytes, offsetOf(form, 18, 1) + 1, 0xFF);
  return bytes;
}

// A 40-track D64's extra BAM: where its five entries each count the free
// bits of their bitmap and some sector is free.
bool extraBamAt(std::string_view bytes, std::size_t at) {
  bool anyFree = false;
  for (std::size_t t = 0; t < 5; ++t) {
    const std::size_t entry = at + 4 * t;
    const unsigned bits = byteAt(bytes, entry + 1) | byteAt(bytes, entry + 2) << 8 | byteAt(bytes, entry + 3) << 16;
    // Tracks 36 to 40 have 17 sectors, so a set bit above the seventeenth shows that these bytes
    // are no bitmap.
    if (bits >> 17) return false;
    if (static_cast<unsigned>(std::popcount(bits)) != byteAt(bytes, entry)) return false;
    anyFree = anyFree || bits != 0;
  }
  // Blank bytes would pass the tests above, zero counts matching zero bits, so at least one free
  // sector is required. An extra BAM with no free sector is therefore not recognised either.
  return anyFree;
}

}  // namespace

std::string paddedName(std::string_view name) {
  // Cuts at 16 bytes and fills with 0xA0. A longer name loses its end, so two long names can
  // become the same one.
  std::string padded(name.substr(0, std::min<std::size_t>(name.size(), 16)));
  padded.resize(16, static_cast<char>(kPadding));
  return padded;
}

std::string formatImage(Format format, std::string_view name, std::string_view id) {
  return format == Format::t64 ? newTape(name) : newDisk(format, name, id);
}

// A tape is known by its signature, a disk by its exact size with or without one error byte per
// sector: 35 tracks are 683 * 256 = 174848 bytes, or 175531 with error bytes. Other sizes give an
// empty result.
std::optional<Form> formOf(std::string_view bytes) {
  if (isTapeSignature(bytes)) return Form{Format::t64, 0, false, 0};
  struct Known {
    Format format;
    int tracks;
  };
  for (const Known k :
       {Known{Format::d64, 35}, Known{Format::d64, 40}, Known{Format::d71, 70}, Known{Format::d81, 80}}) {
    Form form{k.format, k.tracks, false, 0};
    const std::size_t size = sectorCount(form) * kSectorSize;
    if (bytes.size() != size && bytes.size() != size + sectorCount(form)) continue;
    form.errorBytes = bytes.size() != size;
    if (k.tracks == 40) {
      const std::size_t bam = offsetOf(form, 18, 0);
      if (extraBamAt(bytes, bam + 0xC0)) {
        form.extraBamOffset = 0xC0;
      } else if (extraBamAt(bytes, bam + 0xAC)) {
        form.extraBamOffset = 0xAC;
      }
    }
    return form;
  }
  return {};
}

// Counts the owners of each sector from the directory and the chains, then compares that with the
// BAM and returns the first difference. The order matters: the BAM cannot be judged until the
// chains have proved whole.
BamCheck checkBam(std::string_view bytes, const Form& form) {
  if (form.format == Format::t64) return {};
  const auto directory = directorySectors(bytes, form);
  if (directory.empty()) return {BamFault::directoryBroken, directoryTrack(form), firstDirectorySector(form)};
  std::vector<int> owners(sectorCount(form), 0);
  for (const auto& [t, s] : directory) ++owners[indexOf(form, t, s)];
  for (const std::size_t e : entryOffsets(bytes, form)) {
    if (byteAt(bytes, e + 2) == 0) continue;
    std::vector<std::pair<int, int>> owned;
    if (!sectorsOfEntry(bytes, form, e, owned))
      return {BamFault::chainBroken, static_cast<int>(byteAt(bytes, e + 3)), static_cast<int>(byteAt(bytes, e + 4))};
    for (const auto& [t, s] : owned)
      if (++owners[indexOf(form, t, s)] > 1) return {BamFault::chainBroken, t, s};
  }
  for (int t = 1; t <= form.tracks; ++t) {
    const auto entry = bamEntry(form, t);
    for (int s = 0; s < sectorsOn(form, t); ++s) {
      const bool used = owners[indexOf(form, t, s)] > 0;
      const bool free = isFree(bytes, form, t, s);
      if (used && !free) continue;
      if (used) return {BamFault::usedButFree, t, s};
      // Tracks without a BAM entry are passed over here: isFree says allocated for them, which is
      // no statement by the BAM.
      if (entry && !free && !isReserved(form, t, s)) return {BamFault::allocatedButUnused, t, s};
    }
    if (entry && static_cast<int>(byteAt(bytes, entry->count)) != freeOn(bytes, form, t))
      return {BamFault::countWrong, t, 0};
  }
  return {};
}

// Gives the type byte as stored. For a disk the name must come padded with 0xA0 to 16 bytes; for a
// tape the padding may be left out.
std::optional<unsigned char> findFile(std::string_view bytes, const Form& form, std::string_view name) {
  if (form.format == Format::t64) {
    const auto slot = tapeSlotNamed(bytes, name);
    if (!slot) return {};
    return static_cast<unsigned char>(byteAt(bytes, *slot + 1));
  }
  const auto entry = entryNamed(bytes, form, name);
  if (!entry) return {};
  return static_cast<unsigned char>(byteAt(bytes, *entry + 2));
}

AddFault addFile(std::string& bytes, const Form& form, const File& file) {
  if (file.bytes.size() < 2) return AddFault::tooShort;
  if (form.format == Format::t64) return addTapeFile(bytes, file);
  // Each sector carries 254 bytes, rounded up: 254 bytes take one block, 255 take two. The load
  // address is part of the count.
  const std::size_t blocks = (file.bytes.size() + 253) / 254;
  if (!freeSlot(bytes, form, false)) return AddFault::directoryFull;
  // A directory sector that freeSlot may add does not upset this count, because files and
  // directory use separate tracks. So the file's blocks are still there when the slot has been
  // taken.
  if (static_cast<std::size_t>(freeForFiles(bytes, form)) < blocks) return AddFault::diskFull;
  // From here on nothing can fail: the image is changed in place.
  std::string& changed = bytes;
  const auto slot = freeSlot(changed, form, true);
  int track = 0, sector = 0;
  firstSector(changed, form, track, sector);
  const int firstTrack = track, firstSectorNumber = sector;
  for (std::size_t b = 0; b < blocks; ++b) {
    // Marked as used before nextSector looks for the next one, so the search does not return the
    // same sector.
    setFree(changed, form, track, sector, false);
    markWritten(changed, form, track, sector);
    const std::size_t at = offsetOf(form, track, sector);
    const std::size_t from = b * 254;
    const std::size_t n = std::min<std::size_t>(254, file.bytes.size() - from);
    std::fill(changed.begin() + static_cast<std::ptrdiff_t>(at),
              changed.begin() + static_cast<std::ptrdiff_t>(at + kSectorSize), '\0');
    changed.replace(at + 2, n, file.bytes, from, n);
    if (b + 1 == blocks) {
      // In the last sector the second byte is the index of the last used byte, not a sector
      // number: 254 bytes give 255, two bytes give 3. The link track stays 0 from the fill.
      putByte(changed, at + 1, static_cast<unsigned>(n + 1));
    } else {
      nextSector(changed, form, fileInterleave(form), track, sector);
      putByte(changed, at, static_cast<unsigned>(track));
      putByte(changed, at + 1, static_cast<unsigned>(sector));
    }
  }
  // Leaves out the entry's first two bytes, since in a sector's first entry they are the chain
  // link and must survive. Offsets here are therefore two lower: the type at 0, the name at 3, the
  // block count at 28.
  std::string entry(kEntrySize - 2, '\0');
  putByte(entry, 0, file.typeByte);
  putByte(entry, 1, static_cast<unsigned>(firstTrack));
  putByte(entry, 2, static_cast<unsigned>(firstSectorNumber));
  entry.replace(3, 16, paddedName(file.name));
  putWord(entry, 28, static_cast<unsigned>(blocks));
  changed.replace(*slot + 2, entry.size(), entry);
  return AddFault::none;
}

namespace {

// Whether a file's entry lies at the offset: a used tape slot, or a disk
// entry with a type byte in a directory sector of the chain.
bool isEntryAt(std::string_view bytes, const Form& form, std::size_t entryOffset) {
  if (form.format == Format::t64) {
    if (entryOffset < kTapeHeader || (entryOffset - kTapeHeader) % kSlot != 0) return false;
    return (entryOffset - kTapeHeader) / kSlot < reservedSlots(bytes) && byteAt(bytes, entryOffset) != 0;
  }
  // The alignment and size tests come first, so the type byte read at the end lies within the
  // image. Being aligned is not enough: the offset must also fall in a sector of the directory
  // chain.
  if (entryOffset % kEntrySize != 0 || entryOffset + kEntrySize > bytes.size()) return false;
  bool found = false;
  walkDirectory(bytes, form, [&](int t, int s) {
    const std::size_t at = offsetOf(form, t, s);
    found = entryOffset >= at && entryOffset < at + kSectorSize;
    return !found;
  });
  return found && byteAt(bytes, entryOffset + 2) != 0;
}

void scratchAt(std::string& bytes, const Form& form, std::size_t entry) {
  if (form.format == Format::t64) {
    bytes.replace(entry, kSlot, std::string(kSlot, '\0'));
    countUsedSlots(bytes);
    return;
  }
  std::vector<std::pair<int, int>> owned;
  // Collected while the type byte is still there, because sectorsOfEntry needs it to tell REL
  // files and partitions. Clearing that byte is the last step; the name and links stay in the
  // entry.
  sectorsOfEntry(bytes, form, entry, owned);
  for (const auto& [t, s] : owned) setFree(bytes, form, t, s, true);
  putByte(bytes, entry + 2, 0);
}

}  // namespace

bool scratchFile(std::string& bytes, const Form& form, std::string_view name) {
  // On tape this leaves an empty slot in place, unlike scratchEntry, which closes the gap.
  const auto entry = form.format == Format::t64 ? tapeSlotNamed(bytes, name) : entryNamed(bytes, form, name);
  if (!entry) return false;
  scratchAt(bytes, form, *entry);
  return true;
}

bool scratchEntry(std::string& bytes, const Form& form, std::size_t entryOffset) {
  if (!isEntryAt(bytes, form, entryOffset)) return false;
  if (form.format != Format::t64) {
    scratchAt(bytes, form, entryOffset);
    return true;
  }
  // Tape tools read the used count's slots in a row: the slots after it
  // move up and the empty one goes last. The data stay where they are.
  const std::size_t end = kTapeHeader + reservedSlots(bytes) * kSlot;
  // Erasing shortens the string by one slot, so the insert goes to end - kSlot and restores the
  // length. Entries behind the scratched one now lie 32 bytes lower, so entry offsets noted
  // earlier no longer fit them.
  bytes.erase(entryOffset, kSlot);
  bytes.insert(end - kSlot, kSlot, '\0');
  countUsedSlots(bytes);
  return true;
}

// Does not look for another entry of the same name; duplicates are the caller's concern.
bool renameEntry(std::string& bytes, const Form& form, std::size_t entryOffset, std::string_view name) {
  if (!isEntryAt(bytes, form, entryOffset)) return false;
  if (form.format == Format::t64) {
    bytes.replace(entryOffset + 16, 16, tapeName(name));
  } else {
    bytes.replace(entryOffset + 5, 16, paddedName(name));
  }
  return true;
}

bool retypeEntry(std::string& bytes, const Form& form, std::size_t entryOffset, unsigned char typeByte) {
  if (!isEntryAt(bytes, form, entryOffset)) return false;
  // Writes the byte as given. Changing a disk type to or from REL also changes which sectors
  // sectorsOfEntry counts as the file's own.
  putByte(bytes, entryOffset + (form.format == Format::t64 ? 1 : 2), typeByte);
  return true;
}

// Makes a disk name from a zero-filled field: trailing zeros go, a to z become capitals, and the
// rest is padded with 0xA0. An empty field gives sixteen padding bytes.
std::string nameOfContainerField(std::string_view field) {
  std::string name(field.substr(0, std::min<std::size_t>(field.size(), 16)));
  while (!name.empty() && name.back() == '\0') name.pop_back();
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return paddedName(name);
}

std::string programOfContainer(std::string_view bytes) {
  if (bytes.size() < static_cast<std::size_t>(container::kDataOffset)) return {};
  const std::int32_t stated =
      container::readLong(reinterpret_cast<const unsigned char*>(bytes.data()) + container::kLengthOffset);
  const std::size_t held = bytes.size() - static_cast<std::size_t>(container::kDataOffset);
  // A negative length takes what is there, and a length beyond the end is cut to it: with 100
  // bytes held, a stated 300 gives 100 and a stated 40 gives 40. The two address bytes are added
  // on top.
  const std::size_t length = stated < 0 ? held : std::min(held, static_cast<std::size_t>(stated));
  return std::string(bytes.substr(static_cast<std::size_t>(container::kLoadCopyOffset), 2 + length));
}

int blocksFree(std::string_view bytes, const Form& form) {
  if (form.format == Format::t64) return 0;
  int free = 0;
  // Adds up the stored count bytes, not the bitmaps. The directory track is outside the order, and
  // a D64's tracks beyond 35 are left out even when an extra BAM covers them.
  for (const int t : trackOrder(form))
    if (t <= 35 || form.format != Format::d64) free += static_cast<int>(byteAt(bytes, bamEntry(form, t)->count));
  return free;
}

}  // namespace image::write
