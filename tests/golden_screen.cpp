/*
 * Renders a console screen as text and checks it against a stored golden file. Three blocks of
 * rows, with an empty line between them, put a cell's glyph and its two colour digits at the same
 * row and column.
 */
#include "tests/golden_screen.h"

#include "platform/names/cp437.h"
#include "tests/scratch_drive.h"

namespace orvex::test {

std::string screenDump(const console::Screen& screen) {
  std::string dump;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const unsigned char c = console::readCell(screen, row, column);
      cp437::appendUtf8(dump, c == 0 ? char32_t{0x2400} : cp437::toUnicode(c));
    }
    dump += '\n';
  }
  for (bool foreground : {true, false}) {
    dump += '\n';
    for (int row = 1; row <= console::kRows; ++row) {
      for (int column = 1; column <= console::kColumns; ++column) {
        const console::Cell cell = console::cellAt(screen, row, column);
        // Masking with 15 keeps the index inside the sixteen hex digits.
        dump += "0123456789ABCDEF"[(foreground ? cell.foreground : cell.background) & 15];
      }
      dump += '\n';
    }
  }
  return dump;
}

void expectGoldenScreen(const console::Screen& screen, std::string_view name) {
  expectGoldenFile("diskmon/" + std::string(name) + ".txt", screenDump(screen));
}

}  // namespace orvex::test
