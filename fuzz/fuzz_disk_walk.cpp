// Any bytes as a disk image of each family: the walk ends (no loop is
// followed twice), and no file is longer than the sectors the disk holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/image.h"
#include "fuzz/require.h"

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
    if (!e.isFile()) continue;
    const std::string file = image::fileBytes(bytes, listing, e);
    require(file.size() == e.size && file.size() >= 2 && file.size() <= bytes.size());
  }
  // The raw input as an image of its own size too.
  const image::Listing raw = image::readImage(std::string_view(reinterpret_cast<const char*>(data), size), family);
  require(raw.kind != image::Kind::none);
  return 0;
}
