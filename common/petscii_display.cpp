#include "common/petscii_display.h"

namespace petscii {

std::string_view screenGlyph(unsigned char byte) {
  static const std::string kAscii = [] {
    std::string all;
    for (int c = 0; c < 128; ++c) all += static_cast<char>(c);
    return all;
  }();
  if (byte >= 0x20 && byte <= 0x5D) return std::string_view(kAscii).substr(byte, 1);
  return "?";
}

std::string screenText(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) text += screenGlyph(static_cast<unsigned char>(byte));
  return text;
}

}  // namespace petscii
