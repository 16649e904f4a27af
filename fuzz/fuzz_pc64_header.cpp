// Any bytes as a PC64 file under each extension: one entry, its data the
// bytes after the 26-byte header.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/image.h"
#include "fuzz/require.h"

// Reads the same bytes twice over, through the PC64 reader once per extension, then through the
// general image reader.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const char* extension : {"P00", "S01", "U99", "R00", "D00", "X00", ""}) {
    const image::Listing listing = image::readPc64(bytes, extension);
    require(listing.entries.size() == 1);
    const image::Entry& e = listing.entries.front();
    require(e.name.size() <= 16);
    // Type 0 to 4 with the high bit set: 0x82 passes, 0x85 and 0x02 fail.
    require((e.typeByte & 0x0F) <= 4 && (e.typeByte & 0x80));
    // Testing size first keeps size - 26 from wrapping and substr(26) from throwing; 28 bytes give
    // a file of 2.
    if (e.isFile())
      require(size >= 28 && e.size == size - 26 && image::fileBytes(bytes, listing, e) == bytes.substr(26));
  }
  const image::Listing any = image::readImage(bytes, "P00");
  // Without the signature, either outcome passes.
  require(any.kind != image::Kind::none || !bytes.starts_with(image::kPc64Signature));
  for (const image::Entry& e : any.entries) {
    if (!e.isFile()) continue;
    require(!image::directoryLine(e.blocks, e.name, e.typeByte).empty());
  }
  return 0;
}
