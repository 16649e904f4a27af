// Any sequence of adds and scratches on a new D64, D71 or D81: after each
// step the BAM agrees with the chains (every allocated sector in exactly one
// chain, every chained sector allocated, every free count exact), a refused
// add leaves the bytes as they were, and every file reads back as written.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "common/image.h"
#include "common/image_write.h"
#include "fuzz/require.h"

namespace {

namespace write = image::write;

// The next input byte, 0 past the end.
struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  unsigned next() { return at < size ? data[at++] : 0u; }
  bool done() const { return at >= size; }
};

void requireFilesReadBack(const std::string& bytes, const std::map<std::string, std::string>& files) {
  const image::Listing listing = image::readImage(bytes, "");
  std::size_t found = 0;
  for (const image::Entry& entry : listing.entries) {
    if (entry.problem == image::Problem::scratched) continue;
    require(entry.isFile());
    const auto it = files.find(write::paddedName(entry.name));
    require(it != files.end());
    require(image::fileBytes(bytes, listing, entry) == it->second);
    ++found;
  }
  require(found == files.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input{data, size};
  static constexpr write::Format kFormats[] = {write::Format::d64, write::Format::d71, write::Format::d81};
  const write::Format format = kFormats[input.next() % 3];
  std::string bytes = write::formatImage(format, "FUZZ", "FZ");
  const write::Form form = *write::formOf(bytes);
  std::map<std::string, std::string> files;  // by padded name: the bytes written
  for (int step = 0; step < 64 && !input.done(); ++step) {
    const unsigned op = input.next();
    const std::string name = write::paddedName("F" + std::to_string(input.next() % 12));
    if (op & 1) {
      const bool scratched = write::scratchFile(bytes, form, name);
      require(scratched == (files.erase(name) == 1));
    } else if (files.count(name) == 0) {
      // Up to 255 * 64 blocks: small files and ones that fill the disk.
      const std::size_t length = 2 + (input.next() | (op & 0xF0) << 4) * (op & 2 ? 64u : 1u);
      std::string file(length, '\0');
      for (std::size_t i = 0; i < length; ++i) file[i] = static_cast<char>(i * 131 + step);
      const std::string before = bytes;
      const write::AddFault fault =
          write::addFile(bytes, form, {name, static_cast<unsigned char>(0x80 | (op >> 2 & 3)), file});
      if (fault == write::AddFault::none) {
        files[name] = file;
      } else {
        require(bytes == before);
      }
    }
    const write::BamCheck check = write::checkBam(bytes, form);
    require(check.fault == write::BamFault::none);
    requireFilesReadBack(bytes, files);
  }
  return 0;
}
