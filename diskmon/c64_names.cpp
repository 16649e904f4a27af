#include "diskmon/c64_names.h"

#include "common/petscii_display.h"

namespace diskmon {

namespace {
constexpr unsigned char kShiftedSpace = 0xA0;
}  // namespace

// A C64 name's cell on the grid: the one PETSCII table's nearest code page
// 437 glyph; the shifted space that pads names is a blank there.
unsigned char c64NameCell(unsigned char byte) {
  if (byte == kShiftedSpace) return ' ';
  return petscii::nearestCp437(byte);
}

std::array<unsigned char, 16> c64NameField(std::string_view name) {
  std::array<unsigned char, 16> field;
  field.fill(' ');
  for (std::size_t i = 0; i < name.size() && i < field.size(); ++i)
    field[i] = c64NameCell(static_cast<unsigned char>(name[i]));
  return field;
}

}  // namespace diskmon
