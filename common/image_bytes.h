#pragma once
// Little helpers the image readers share: bounded little-endian reads.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/image.h"

namespace image::detail {

inline unsigned byteAt(std::string_view bytes, std::size_t offset) {
  return offset < bytes.size() ? static_cast<unsigned char>(bytes[offset]) : 0u;
}
inline std::uint16_t wordAt(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(byteAt(bytes, offset) | byteAt(bytes, offset + 1) << 8);
}
inline std::uint32_t longAt(std::string_view bytes, std::size_t offset) {
  return wordAt(bytes, offset) | std::uint32_t{wordAt(bytes, offset + 2)} << 16;
}

// The name less its trailing padding bytes (any of `padding`).
inline std::string_view withoutPadding(std::string_view name, std::string_view padding) {
  while (!name.empty() && padding.find(name.back()) != std::string_view::npos) name.remove_suffix(1);
  return name;
}

// Each reader's half of fileBytes.
std::string tapeFileBytes(std::string_view bytes, const Entry& entry);
std::string diskFileBytes(std::string_view bytes, const Listing& listing, const Entry& entry);
std::string pc64FileBytes(std::string_view bytes);
std::vector<ByteRange> diskFileRanges(std::string_view bytes, const Listing& listing, const Entry& entry);

}  // namespace image::detail
