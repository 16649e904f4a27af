// Any bytes as a disk image of each family: the walk ends (no loop is
// followed twice), no file is longer than the sectors the disk holds, and
// every byte of every file lies inside one sector of the entry's own chain,
// after that sector's link, each sector once.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "common/image.h"
#include "fuzz/require.h"

namespace {

// Byte offset of a sector, as the families lay them out.
std::size_t sectorOffset(const image::Listing& listing, int track, int sector) {
  std::size_t offset = 0;
  for (int t = 1; t < track; ++t) {
    const int side = listing.format == "D71" && t > 35 ? t - 35 : t;
    const int sectors = listing.format == "D81" ? 40 : side <= 17 ? 21 : side <= 24 ? 19 : side <= 30 ? 18 : 17;
    offset += static_cast<std::size_t>(sectors) * 256;
  }
  return offset + static_cast<std::size_t>(sector) * 256;
}

// The file's ranges follow its own chain from its first sector.
void requireOwnChain(std::string_view bytes, const image::Listing& listing, const image::Entry& e,
                     const std::string& file) {
  const auto ranges = image::fileRanges(bytes, listing, e);
  require(!ranges.empty());
  std::string joined;
  std::set<std::size_t> sectors;
  std::size_t expected = sectorOffset(listing, e.firstTrack, e.firstSector);
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const image::ByteRange& r = ranges[i];
    const std::size_t sector = r.offset - 2;
    require(r.offset >= 2 && sector % 256 == 0 && sector == expected);
    require(r.length <= 254 && sector + 256 <= bytes.size());
    require(sectors.insert(sector).second);
    const auto linkTrack = static_cast<unsigned char>(bytes[sector]);
    const auto linkSector = static_cast<unsigned char>(bytes[sector + 1]);
    require((linkTrack == 0) == (i + 1 == ranges.size()));
    if (linkTrack != 0) {
      require(r.length == 254);
      expected = sectorOffset(listing, linkTrack, linkSector);
    }
    joined.append(bytes.substr(r.offset, r.length));
  }
  require(joined == file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte picks the family and where the input lands: spread over a
  // whole image, so that links meet real sectors.
  static const char* const kFamilies[] = {"D64", "D71", "D81"};
  const char* family = kFamilies[data[0] % 3];
  const std::size_t full = data[0] % 3 == 0 ? 174848 : data[0] % 3 == 1 ? 349696 : 819200;
  std::string bytes(data[1] & 1 ? full : std::min<std::size_t>(full, (size - 2) * 64), '\0');
  const std::size_t directory = data[0] % 3 == 2 ? 0x61800 : 0x16500;  // track 40 / track 18
  for (std::size_t i = 2; i < size; ++i) {
    const std::size_t at = (i - 2) < 512 ? (directory + i - 2) % bytes.size() : ((i - 2) * 251) % bytes.size();
    if (!bytes.empty()) bytes[at] = static_cast<char>(data[i]);
  }
  const image::Listing listing = image::walkDisk(bytes, family);
  require(listing.kind == image::Kind::disk);
  require(listing.entries.size() <= bytes.size() / 32);
  for (const image::Entry& e : listing.entries) {
    require(e.name.size() <= 16);
    require(e.isFile() || e.isSkipped() || image::fileRanges(bytes, listing, e).empty());
    if (!e.isFile()) continue;
    const std::string file = image::fileBytes(bytes, listing, e);
    require(file.size() == e.size && file.size() >= 2 && file.size() <= bytes.size());
    requireOwnChain(bytes, listing, e, file);
  }
  // The raw input as an image of its own size too.
  const image::Listing raw = image::readImage(std::string_view(reinterpret_cast<const char*>(data), size), family);
  require(raw.kind != image::Kind::none);
  return 0;
}
