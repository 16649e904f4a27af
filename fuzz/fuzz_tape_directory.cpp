// Any bytes as a tape image: the directory reader stays within the image, and
// what it hands out as a file is the load address and data it says it is.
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
  for (const image::Entry& e : listing.entries) {
    require(e.name.size() <= 16);
    if (!e.isFile()) continue;
    const std::string file = image::fileBytes(bytes, listing, e);
    require(file.size() == e.size);
    require(file.size() >= 2 && file.size() <= 0x10000 + 2 - e.startAddress);
    require(e.dataOffset + (file.size() - 2) <= size);
    require(bytes.substr(e.dataOffset, file.size() - 2) == std::string_view(file).substr(2));
    require(e.usedEnd - e.startAddress == file.size() - 2);
  }
  return 0;
}
