/*
 * Produces the test inputs: real C64 programs, pseudo-random bytes and tape images held in
 * strings. c64Programs writes the built-in sources to a scratch directory, compiles them through
 * shell with quoted paths, reads the results back and keeps them in a static for later calls.
 * makeTape builds its image in memory, with putWord storing the 16-bit fields, and touches no
 * file.
 */
#include "tests/images_tools.h"

#include <sys/wait.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/scratch_drive.h"

namespace orvex::test {

namespace fs = std::filesystem;

int shell(const std::string& command) {
  const int raw = std::system(command.c_str());
  // std::system returns a wait status, not an exit code, so it has to be unpacked. A command
  // killed by signal 9 gives 137.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

std::string shellQuoted(const fs::path& path) { return "'" + path.string() + "'"; }

namespace {

// Small programs with data enough to span one, a few and many sectors.
constexpr std::string_view kSources[] = {
    "#include <stdio.h>\nint main(void) { puts(\"HELLO FROM CC65\"); return 0; }\n",
    "#include <stdio.h>\nstatic const unsigned char table[1500] = {1, 2, 3, 250};\n"
    "int main(void) { unsigned i, s = 0; for (i = 0; i < sizeof table; ++i) s += table[i];\n"
    "  printf(\"SUM %u\\n\", s); return 0; }\n",
    "#include <stdio.h>\n#include <string.h>\nstatic char text[6000] = \"ORVEX\";\n"
    "int main(void) { memset(text + 5, 'X', 100); printf(\"%.20s\\n\", text); return 0; }\n",
};

}  // namespace

const std::vector<std::string>& c64Programs() {
  // Runs once, on the first call. If cl65 fails, the exception leaves the static uninitialised, so
  // the next call tries to build again.
  static const std::vector<std::string> programs = [] {
    const fs::path dir = makeScratchDirectory("cc65-programs");
    std::vector<std::string> built;
    for (std::size_t i = 0; i < std::size(kSources); ++i) {
      const fs::path source = dir / ("p" + std::to_string(i) + ".c");
      const fs::path program = dir / ("p" + std::to_string(i) + ".prg");
      writeHostFile(source, kSources[i]);
      if (shell("cl65 -t c64 -O -o " + shellQuoted(program) + " " + shellQuoted(source) + " >/dev/null 2>&1") != 0)
        throw std::runtime_error("cl65 failed");
      built.push_back(readHostFile(program));
    }
    removeScratchDirectory(dir);
    return built;
  }();
  return programs;
}

std::string noiseBytes(std::size_t n, unsigned seed) {
  std::string bytes(n, '\0');
  // Unsigned arithmetic wraps, and the odd multiplier gives different seeds different starting
  // states.
  unsigned x = seed * 2654435761u + 12345u;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

namespace {

// Low byte first: 0x0801 is stored as 01 08.
void putWord(std::string& bytes, std::size_t at, unsigned value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

}  // namespace

TapeFile tapeFile(std::string name, std::uint16_t start, std::string data, unsigned char entryType,
                  unsigned char fileType, std::optional<std::uint16_t> end, std::optional<std::uint32_t> offset) {
  return TapeFile{std::move(name), start, std::move(data), entryType, fileType, end, offset};
}

std::string makeTape(const TapeLayout& layout, const std::vector<TapeFile>& files) {
  const std::size_t slots = static_cast<std::size_t>(layout.slots);
  std::string image(64 + 32 * slots, '\0');
  image.replace(0, layout.signature.size(), layout.signature);
  putWord(image, 32, 0x0101);
  putWord(image, 34, static_cast<unsigned>(layout.slots));
  unsigned used = 0;
  for (const TapeFile& f : files) used += f.entryType != 0 ? 1u : 0u;
  putWord(image, 36, layout.usedOverride >= 0 ? static_cast<unsigned>(layout.usedOverride) : used);
  image.replace(40, 24, std::string("TEST TAPE").append(15, ' '));
  for (std::size_t i = 0; i < files.size() && i < slots; ++i) {
    const TapeFile& f = files[i];
    const std::size_t slot = 64 + 32 * i;
    // Without a stored offset the entry points at the current end of the image, where its data is
    // appended below. With 30 slots the first file lands at 64 + 32 * 30 = 1024.
    const std::size_t offset = f.offset.value_or(static_cast<std::uint32_t>(image.size()));
    image[slot] = static_cast<char>(f.entryType);
    image[slot + 1] = static_cast<char>(f.fileType);
    putWord(image, slot + 2, f.start);
    putWord(image, slot + 4, f.end.value_or(static_cast<std::uint16_t>(f.start + f.data.size())));
    putWord(image, slot + 8, static_cast<unsigned>(offset & 0xFFFF));
    putWord(image, slot + 10, static_cast<unsigned>(offset >> 16));
    std::string name = f.name;
    name.resize(16, ' ');
    image.replace(slot + 16, 16, name);
    // A file with an explicit offset adds no data, so its entry can point at another file's bytes
    // or past the end.
    if (!f.offset) image += f.data;
  }
  return image;
}

}  // namespace orvex::test
