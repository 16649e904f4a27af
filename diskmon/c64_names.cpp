#include "diskmon/c64_names.h"

namespace diskmon {

namespace {
constexpr unsigned char kShiftedSpace = 0xA0;
constexpr unsigned char kPound = 0x5C;
constexpr unsigned char kCp437Pound = 0x9C;
constexpr unsigned char kCp437Shade = 0xB1;
}  // namespace

unsigned char c64NameCell(unsigned char byte) {
  if (byte == kShiftedSpace) return ' ';
  if (byte == kPound) return kCp437Pound;
  if (byte >= 0x20 && byte <= 0x5F) return byte;
  return kCp437Shade;
}

std::array<unsigned char, 16> c64NameField(std::string_view name) {
  std::array<unsigned char, 16> field;
  field.fill(' ');
  for (std::size_t i = 0; i < name.size() && i < field.size(); ++i)
    field[i] = c64NameCell(static_cast<unsigned char>(name[i]));
  return field;
}

}  // namespace diskmon
