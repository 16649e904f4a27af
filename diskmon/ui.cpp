/*
 * Draws framed boxes and their shadows by placing the cursor and writing text, and runs a one-line
 * input field on the same screen. A frame takes the colours the caller set beforehand, while the
 * shadow switches them to light grey on black and leaves them so. Keys pass through readKeyName,
 * which folds case before it looks up names; editField acts on those names and keeps the typed
 * text in its own buffer, in step with the cells it writes.
 */
#include "diskmon/ui.h"

#include <array>
#include <string_view>

#include "diskmon/texts.h"
#include "platform/dos/dos.h"
#include "platform/program/program.h"

namespace diskmon {
namespace {

constexpr char kTopLeft = static_cast<char>(0xDA);
constexpr char kTopRight = static_cast<char>(0xBF);
constexpr char kBottomLeft = static_cast<char>(0xC0);
constexpr char kBottomRight = static_cast<char>(0xD9);
constexpr char kHorizontal = static_cast<char>(0xC4);
constexpr char kVertical = static_cast<char>(0xB3);

constexpr std::size_t kResultWidth = 80;

void writeAt(console::Screen& screen, int row, int column, std::string_view text) {
  console::setCursor(screen, row, column);
  console::writeText(screen, text);
}

// Rewrites one cell in grey on black, keeping its character. A cell beyond
// the grid (the bottom shadow of a box on the last row) does not exist.
void shadeCell(console::Screen& screen, int row, int column) {
  if (row < 1 || row > console::kRows || column < 1 || column > console::kColumns) return;
  const char character = static_cast<char>(console::readCell(screen, row, column));
  console::setColours(screen, console::colour::lightGrey, console::colour::black);
  writeAt(screen, row, column, std::string_view(&character, 1));
}

// Key texts and their names, tested in this order.
struct KeyName {
  std::string_view text;
  std::string_view name;
};
// The length of 2 is spelled out because these texts begin with a zero byte; taken from the bare
// literal, the view would be empty.
constexpr std::array<KeyName, 14> kKeyNames = {{
    {std::string_view("\0S", 2), "DEL"},
    {std::string_view("\0H", 2), "UP"},
    {std::string_view("\0K", 2), "LEFT"},
    {std::string_view("\0M", 2), "RIGHT"},
    {std::string_view("\0P", 2), "DOWN"},
    {std::string_view("\0I", 2), "PGUP"},
    {std::string_view("\0Q", 2), "PGDN"},
    {"\x1b", "ESC"},
    {"\x04", "^D"},
    {"\x06", "^F"},
    {"\x14", "^T"},
    {"\x15", "^U"},
    {"\r", "CR"},
    {"\x08", "BKSP"},
}};

bool acceptedInField(unsigned char c) {
  return (c >= 32 && c <= 41) || c == 43 || c == 45 || c == 46 || (c >= 48 && c <= 57) || c == 59 || c == 61 ||
         (c >= 65 && c <= 90);
}

std::string trimSpaces(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Sets one character of the result, counted from 0; places beyond it do not exist.
void setResult(std::string& result, int index, char c) {
  if (index >= 0 && static_cast<std::size_t>(index) < result.size()) result[static_cast<std::size_t>(index)] = c;
}

}  // namespace

void drawBox(console::Screen& screen, int column, int row, int width, int height) {
  if (width < 3 || height < 3) {
    console::writeText(screen, text::kIllegalWindow, true);
    throw dos::ProgramExit{1, std::string(text::kIllegalWindow)};
  }
  // The size check has to come first: a negative width - 2 would become a huge unsigned length
  // here.
  const auto inner = static_cast<std::size_t>(width - 2);
  writeAt(screen, row, column, kTopLeft + std::string(inner, kHorizontal) + kTopRight);
  const std::string middle = kVertical + std::string(inner, ' ') + kVertical;
  for (int r = row + 1; r <= row + height - 2; ++r) writeAt(screen, r, column, middle);
  writeAt(screen, row + height - 1, column, kBottomLeft + std::string(inner, kHorizontal) + kBottomRight);
}

void drawShadowedBox(console::Screen& screen, int column, int row, int width, int height) {
  drawBox(screen, column, row, width, height);
  // A box at column 10, row 5, 20 wide and 4 high covers columns 10 to 29 and rows 5 to 8. Its
  // side shadow is columns 30 and 31 on rows 6 to 9, the bottom one columns 12 to 30 on row 9.
  for (int r = row + 1; r <= row + height; ++r) {
    for (const int c : {column + width, column + width + 1}) {
      if (r <= console::kRows && c <= console::kColumns) shadeCell(screen, r, c);
    }
  }
  for (int c = column + 2; c <= column + width; ++c) shadeCell(screen, row + height, c);
  // shadeCell returns before setting colours for a cell off the grid, so a shadow wholly outside
  // it still needs this call.
  console::setColours(screen, console::colour::lightGrey, console::colour::black);
}

std::string readKeyName(console::Console& console) {
  std::string key = console::waitKey(console);
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const KeyName& entry : kKeyNames)
    if (key == entry.text) return std::string(entry.name);
  return key;
}

std::string editField(console::Console& console, int first, int row, int last) {
  console::Screen& screen = console.screen;
  std::string result(kResultWidth, ' ');
  int column = first;
  for (;;) {
    console::showCursor(screen, true);
    console::setCursor(screen, row, column);
    const std::string key = readKeyName(console);
    if (key == "UP" || key == "DOWN" || key == "PGUP" || key == "PGDN" || (key >= "^A" && key <= "^Z")) {
      // command keys have no meaning in a field
    } else if (key == "ESC") {
      // What was typed is dropped. The returned marker cannot be mistaken for input, since it
      // holds slashes and acceptedInField refuses them.
      return std::string(text::kEscaped);
    } else if (key == "CR") {
      return trimSpaces(result);
    } else if (key == "LEFT") {
      if (column != first) --column;
    } else if (key == "RIGHT") {
      ++column;
    } else if (key == "BKSP") {
      if (column != first) {
        // The character to the left is blanked, not closed up: text to the right of the cursor
        // keeps its place.
        writeAt(screen, row, column - 1, " ");
        setResult(result, column - first - 1, ' ');
        --column;
      }
    } else if (key == "DEL") {
      writeAt(screen, row, column, " ");
      setResult(result, column - first, ' ');
    } else if (key.size() == 1 && acceptedInField(static_cast<unsigned char>(key[0]))) {
      writeAt(screen, row, column, key);
      setResult(result, column - first, key[0]);
      ++column;
    }
    // With first 10 and last 13 the field is columns 10 to 12: a third character moves the cursor
    // to 13, this puts it back on 12, and a fourth overwrites the third. last must be greater than
    // first, or the cursor would land left of the field.
    if (column > last - 1) column = last - 1;
  }
}

}  // namespace diskmon
