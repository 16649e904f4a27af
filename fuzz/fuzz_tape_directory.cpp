// Any bytes as a tape image: the directory reader stays within the image, and
// what it hands out as a file is the load address and data it says it is:
// every byte after the load address lies inside the entry's own data range.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/image.h"
#include "fuzz/require.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const image::Listing listing = image::readTape(bytes);
  require(listing.freeSlots + static_cast<int>(listing.entries.size()) == listing.tapeSlots);
  require(listing.tapeSlots <= std::max(listing.tapeSlotsClaimed, 1));
  require(64 + 32 * static_cast<std::size_t>(listing.tapeSlots) <= std::max<std::size_t>(size, 64));
  std::uint64_t total = 0;
  for (const image::Entry& e : listing.entries) {
    require(e.name.size() <= 16);
    require(e.overlapsEntry >= 0 && e.overlapsEntry <= static_cast<int>(listing.entries.size()));
    if (!e.isFile()) continue;
    const std::string file = image::fileBytes(bytes, listing, e);
    total += file.size();
    require(file.size() == e.size);
    require(file.size() >= 2 && file.size() <= 0x10000 + 2 - e.startAddress);
    require(static_cast<unsigned char>(file[0]) == (e.startAddress & 0xFF) &&
            static_cast<unsigned char>(file[1]) == e.startAddress >> 8);
    const auto ranges = image::fileRanges(bytes, listing, e);
    require(ranges.size() == 1 && ranges[0].offset == e.dataOffset && ranges[0].length == file.size() - 2);
    require(ranges[0].offset + ranges[0].length <= size);
    require(bytes.substr(ranges[0].offset, ranges[0].length) == std::string_view(file).substr(2));
    require(e.usedEnd - e.startAddress == file.size() - 2);
    require(!e.endMended || e.usedEnd != e.statedEnd);
  }
  require(total == image::outputBytes(listing));
  return 0;
}
