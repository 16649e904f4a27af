#pragma once
// Image makers for the tests: C64 programs built by cc65, disk images written
// by cc1541 and cbmconvert, and tape images laid out here from the published
// T64 layout (64-byte header, 32-byte slots, data).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::test {

// Runs a shell command; its exit status (128 + signal when killed).
int shell(const std::string& command);

// The path in single quotes for the shell.
std::string shellQuoted(const std::filesystem::path& path);

// Three real C64 programs (load address and code) built by `cl65 -t c64`,
// from a few hundred bytes to several kilobytes; built once per test run.
const std::vector<std::string>& c64Programs();

// Bytes that repeat no pattern a chain error could hide: n bytes from a seed.
std::string noiseBytes(std::size_t n, unsigned seed);

// One file of a tape image.
struct TapeFile {
  std::string name;  // padded with spaces to 16
  std::uint16_t start = 0x0801;
  std::string data;             // after the load address
  unsigned char entryType = 1;  // 1 tape file, 0 free slot, 3 snapshot
  unsigned char fileType = 0x82;
  std::optional<std::uint16_t> end;     // stored end; default start + data size (exclusive)
  std::optional<std::uint32_t> offset;  // stored data offset; default laid out in order
};

// A tape file with the defaults filled in.
TapeFile tapeFile(std::string name, std::uint16_t start, std::string data, unsigned char entryType = 1,
                  unsigned char fileType = 0x82, std::optional<std::uint16_t> end = {},
                  std::optional<std::uint32_t> offset = {});

// How the tape's header and directory are laid out.
struct TapeLayout {
  std::string signature = "C64S tape image file";
  int slots = 30;         // reserved directory slots (30: data at 1024; 32: at 1088)
  int usedOverride = -1;  // stored "used" count when not -1
};

// The image: header, the reserved slots (files first), then every file's
// data in order right after the directory.
std::string makeTape(const TapeLayout& layout, const std::vector<TapeFile>& files);

}  // namespace orvex::test
