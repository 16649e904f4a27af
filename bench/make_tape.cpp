// Writes a T64 tape image from raw C64 files (load address, then data), for
// bench/images.sh: a 64-byte header, one 32-byte slot per file, the data
// after the directory. Usage: make_tape OUT.T64 FILE...
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Stores the low byte first, so 0x0801 becomes 01 08; bits above the sixteenth are dropped. Both
// bytes must already exist in b, as indexing does not grow it.
void putWord(std::string& b, std::size_t at, unsigned v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT.T64 FILE...\n", argv[0]);
    return 2;
  }
  const std::size_t count = static_cast<std::size_t>(argc - 2);
  // The full directory is reserved first, so slots can be filled in place while file data is
  // appended behind it.
  std::string image(64 + 32 * count, '\0');
  image.replace(0, 20, "C64S tape image file");
  putWord(image, 32, 0x0101);
  putWord(image, 34, static_cast<unsigned>(count));
  putWord(image, 36, static_cast<unsigned>(count));
  image.replace(40, 24, "BENCH TAPE              ");
  for (std::size_t i = 0; i < count; ++i) {
    std::ifstream in(argv[i + 2], std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An input that cannot be opened reads as empty and also stops here, before the output is
    // created.
    if (file.size() < 2) return 1;
    const unsigned start = static_cast<unsigned char>(file[0]) | static_cast<unsigned char>(file[1]) << 8;
    const std::size_t slot = 64 + 32 * i;
    image[slot] = 1;
    image[slot + 1] = '\x82';
    putWord(image, slot + 2, start);
    // The end address is exclusive: 100 data bytes loaded at 0x0801 give 0x0865.
    putWord(image, slot + 4, static_cast<unsigned>(start + file.size() - 2));
    // The current image size is this file's data offset, 96 for a single file, so it must be taken
    // before the append below.
    putWord(image, slot + 8, static_cast<unsigned>(image.size() & 0xFFFF));
    putWord(image, slot + 10, static_cast<unsigned>(image.size() >> 16));
    std::string name = "FILE" + std::to_string(i);
    // Exactly 16 characters keep the replacement from shifting later bytes.
    name.resize(16, ' ');
    image.replace(slot + 16, 16, name);
    image += file.substr(2);
  }
  std::ofstream(argv[1], std::ios::binary) << image;
  return 0;
}
