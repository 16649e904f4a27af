// Any sequence of adds, scratches (by name or by directory entry), renames
// and type changes on a new D64, D71 or D81: after each step the BAM
// agrees with the chains (every allocated sector in exactly one chain, every
// chained sector allocated, every free count exact), a refused add leaves
// the bytes as they were, and every file reads back as written under its name.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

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

// The listing's files (not scratched) in directory order.
std::vector<image::Entry> filesOf(const std::string& bytes) {
  std::vector<image::Entry> found;
  for (const image::Entry& entry : image::readImage(bytes, "").entries)
    if (entry.problem != image::Problem::scratched) found.push_back(entry);
  return found;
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
    const std::vector<image::Entry> listed = filesOf(bytes);
    if ((op & 0x0C) == 0x0C && !listed.empty()) {
      // A change to one entry as the monitor makes it.
      const image::Entry& entry = listed[input.next() % listed.size()];
      const std::string old = write::paddedName(entry.name);
      require(files.count(old) == 1);
      if (op & 1) {
        require(write::scratchEntry(bytes, form, entry.entryOffset));
        files.erase(old);
      } else if (op & 2) {
        require(write::retypeEntry(bytes, form, entry.entryOffset, static_cast<unsigned char>(0x80 | (op >> 4 & 3))));
      } else if (files.count(name) == 0) {
        require(write::renameEntry(bytes, form, entry.entryOffset, name));
        files[name] = files[old];
        files.erase(old);
      }
    } else if (op & 1) {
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
