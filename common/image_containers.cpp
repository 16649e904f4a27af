/*
 * Turns C64 directory names into distinct host names of at most eight characters, and wraps a
 * file's bytes in a container header. The name list stays index for index with the entries passed
 * in. Nothing is kept between calls.
 */
#include "common/image_containers.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "common/container.h"

namespace image {

namespace {

std::string baseName(std::string_view c64Name) {
  std::string base;
  for (const char byte : c64Name) {
    if (base.size() == 8) break;
    auto c = static_cast<unsigned char>(byte);
    if (c >= 0xC1 && c <= 0xDA) c = static_cast<unsigned char>(c - 0x80);  // shifted letters
    c = static_cast<unsigned char>(std::toupper(c));
    base += (c < 0x80 && std::isalnum(c)) ? static_cast<char>(c) : '_';
  }
  return base.empty() ? std::string("_") : base;
}

}  // namespace

std::vector<std::string> containerNames(const std::vector<Entry>& entries) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (const Entry& entry : entries) {
    if (!entry.isFile()) {
      names.emplace_back();
      continue;
    }
    const std::string base = baseName(entry.name);
    std::string name = base;
    for (int n = 2; taken.count(name) != 0; ++n) {
      const std::string suffix = "_" + std::to_string(n);
      // The suffix takes its room from the base, not from the last try: LONGNAME, then LONGNA_2,
      // and at ten LONGN_10.
      name = base.substr(0, 8 - std::min<std::size_t>(8, suffix.size())) + suffix;
    }
    taken.insert(name);
    names.push_back(name + std::string(kContainerExtension));
  }
  return names;
}

std::string containerFor(const Entry& entry, std::string_view file) {
  const std::uint16_t load =
      static_cast<std::uint16_t>(static_cast<unsigned char>(file[0]) | static_cast<unsigned char>(file[1]) << 8);
  // The header gets the length without the two address bytes, yet the file is appended with them,
  // so the address stands again after the header.
  const auto length = static_cast<std::int32_t>(file.size() - 2);
  container::Header header = container::buildHeader(load, length, entry.name);
  header[container::kTypeOffset] = entry.typeByte;
  std::string bytes(reinterpret_cast<const char*>(header.data()), header.size());
  bytes += file;
  return bytes;
}

}  // namespace image
