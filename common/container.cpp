/*
 * Converts between the container header's raw bytes and the values the programs use. Numbers are
 * split and joined with shifts, low byte first, so the host's byte order plays no part.
 * buildHeader writes through putWord, putLong and nameField at the header's fixed offsets. The
 * functions that take a pointer get no length, so the caller must supply enough bytes.
 */
#include "common/container.h"

#include <cmath>

namespace container {

// As many entries as kTypeMask has values, so a masked type byte needs no range check as an index.
const std::array<std::string_view, 16> kTypeNames = {"DEL", "SEQ", "PRG", "USR", "REL", "IBM", "DIR", "",
                                                     "",    "",    "",    "",    "",    "",    "",    ""};

bool hasMagic(const unsigned char* bytes) { return bytes[0] == 'C' && bytes[1] == '6' && bytes[2] == '4'; }

bool hasMagicAndMarker(const unsigned char* bytes) { return hasMagic(bytes) && bytes[kMarkerOffset] == kMarker; }

std::uint16_t readWord(const unsigned char* bytes) { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }

std::int32_t readLong(const unsigned char* bytes) {
  // Each byte is widened to unsigned before its shift: a top byte of 0x80 or more would not fit a
  // signed int. FF FF FF FF gives -1.
  const std::uint32_t value = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                              (static_cast<std::uint32_t>(bytes[2]) << 16) |
                              (static_cast<std::uint32_t>(bytes[3]) << 24);
  return static_cast<std::int32_t>(value);
}

void putWord(unsigned char* bytes, std::uint16_t value) {
  bytes[0] = static_cast<unsigned char>(value & 0xFF);
  bytes[1] = static_cast<unsigned char>(value >> 8);
}

void putLong(unsigned char* bytes, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>((u >> (8 * i)) & 0xFF);
}

std::array<unsigned char, kNameSize> nameField(std::string_view name) {
  std::array<unsigned char, kNameSize> field{};
  for (size_t i = 0; i < field.size() && i < name.size(); ++i) field[i] = static_cast<unsigned char>(name[i]);
  return field;
}

Header buildHeader(std::uint16_t loadAddress, std::int32_t dataLength, std::string_view extendedName) {
  Header header{};
  header[0] = 'C';
  header[1] = '6';
  header[2] = '4';
  header[kMarkerOffset] = kMarker;
  header[kTypeOffset] = kClosedBit | typePrg;
  putWord(&header[kLoadAddressOffset], loadAddress);
  putLong(&header[kLengthOffset], dataLength);
  const auto field = nameField(extendedName);
  std::copy(field.begin(), field.end(), header.begin() + kNameOffset);
  return header;
}

std::string readName(const unsigned char* field) {
  // Counts back from the end, so a 0x00 between other characters stays in the name; sixteen zeros
  // give an empty string.
  size_t length = kNameSize;
  while (length > 0 && field[length - 1] == 0x00) --length;
  return std::string(reinterpret_cast<const char*>(field), length);
}

std::int32_t blockCount(std::int32_t length) {
  // Whole blocks rounded down (a broken header may claim a negative length,
  // which then counts down), and one more for a part block (one less below zero).
  const double whole = std::floor(static_cast<double>(length) / 254.0);
  // The remainder takes the sign of the length. For 255 the floor is 1 and the rest 1, giving 2;
  // for -1 they are -1 and -1, giving -2.
  const std::int32_t rest = length % 254;
  const std::int32_t sign = rest > 0 ? 1 : rest < 0 ? -1 : 0;
  return static_cast<std::int32_t>(whole) + sign;
}

}  // namespace container
