/*
 * Turns a file into rows of text in memory and lets the user scroll through them. viewEntry
 * fetches the current entry's name, type and bytes, and viewedFile builds the heading and then
 * either the wrapped BASIC listing, if basicListing accepts the bytes, or a hex dump. After that
 * the rows stay fixed: a key only changes the index of the top row, and paintView redraws the
 * whole screen from it. Leaving the loop repaints the main screen, which the view has overwritten.
 */
#include "diskmon/viewer.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <utility>

#include "common/basic_text.h"
#include "common/container.h"
#include "diskmon/c64_names.h"
#include "diskmon/filetable.h"
#include "diskmon/monitor.h"
#include "diskmon/place.h"
#include "diskmon/texts.h"
#include "diskmon/ui.h"

namespace diskmon {

namespace {

constexpr int kHeadingRow = 1;
constexpr int kFirstRow = 2;
constexpr int kRows = 23;  // rows 2 to 24
constexpr int kKeyRow = 25;
constexpr std::size_t kBytesPerLine = 16;
// readKeyName has no name for Home and End and hands back their two bytes, so viewEntry compares
// with these texts directly.
const std::string kHomeKey("\0G", 2);
const std::string kEndKey("\0O", 2);

// digits is a minimum: 0x801 with 4 gives "0801", while a longer value is printed in full.
std::string hex(unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

void writeAt(console::Screen& screen, int row, int column, std::string_view text) {
  console::setCursor(screen, row, column);
  console::writeText(screen, text);
}

void paintView(console::Screen& screen, const ViewedFile& view, std::size_t top) {
  console::setColours(screen, console::colour::white, console::colour::blue);
  console::clearScreen(screen);
  console::setColours(screen, console::colour::yellow, console::colour::blue);
  writeAt(screen, kHeadingRow, 1, view.heading);
  console::setColours(screen, console::colour::white, console::colour::blue);
  for (int k = 0; k < kRows && top + static_cast<std::size_t>(k) < view.lines.size(); ++k)
    writeAt(screen, kFirstRow + k, 1, view.lines[top + static_cast<std::size_t>(k)]);
  console::setColours(screen, console::colour::yellow, console::colour::blue);
  writeAt(screen, kKeyRow, 2, text::kMenuViewer);
}

// Rows of at most kViewColumns for one program line, as the screen wraps it.
void appendWrapped(std::vector<std::string>& rows, const std::string& line) {
  std::size_t at = 0;
  // The test comes last so that an empty line still takes up one row. A line of 80 characters
  // gives one row, one of 81 gives two.
  do {
    rows.push_back(line.substr(at, kViewColumns));
    at += kViewColumns;
  } while (at < line.size());
}

}  // namespace

bool basicListing(std::string_view program, std::vector<std::string>& lines) {
  lines.clear();
  const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(program.data()), program.size());
  const basic::ProgramText listing = basic::programToText(bytes, false);
  if (!basic::isBasicProgram(bytes, listing)) return false;
  // The plain text is ASCII: its lower-case letters are the C64's capitals,
  // keywords and mnemonic names.
  const std::string_view text = listing.text;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    // A last line without a line end runs to the end of the text; start then passes the size and
    // the loop stops. A final line end adds no empty row.
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    for (char& c : line)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

ViewedFile viewedFile(std::string_view name, unsigned char typeByte, std::string_view bytes) {
  ViewedFile view;
  std::string shownName(name);
  // Cuts the padding of spaces and zero bytes from the end of the name. For a name of nothing but
  // padding the search gives npos, and npos + 1 wraps to 0, so the whole name is erased.
  shownName.erase(shownName.find_last_not_of(std::string_view(" \0", 2)) + 1);
  view.heading = "\"" + shownName + "\" " + std::string(container::kTypeNames[typeByte & container::kTypeMask]);
  std::size_t start = 0;
  unsigned address = 0;
  if ((typeByte & container::kTypeMask) == container::typePrg && bytes.size() >= 2) {
    // The low byte comes first: 01 08 gives 0x0801. The casts keep bytes from 0x80 up from turning
    // negative.
    address = static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8;
    view.heading += std::string(text::kViewLoad) + hex(address, 4);
    start = 2;
  }
  const std::string_view data = bytes.substr(start);
  view.heading += "  " + std::to_string(data.size()) + std::string(text::kViewBytes);
  std::vector<std::string> listing;
  // start is 2 only for a PRG that has its load address. basicListing gets bytes, not data,
  // because it expects that address in front.
  if (start == 2 && basicListing(bytes, listing)) {
    view.heading += text::kViewBasic;
    for (const std::string& line : listing) appendWrapped(view.lines, line);
    return view;
  }
  // Six digits are used for the whole dump once an address passes FFFF, so the columns stay
  // aligned. Loaded at C000, 0x4000 bytes end exactly at FFFF and keep four digits; one byte more
  // needs six.
  const int digits = address + data.size() > 0x10000 ? 6 : 4;
  for (std::size_t at = 0; at < data.size(); at += kBytesPerLine) {
    const std::string_view chunk = data.substr(at, kBytesPerLine);
    std::string line = hex(static_cast<unsigned>(address + at), digits) + " ";
    // A short last line is filled with three blanks per absent byte, the width of a space and two
    // digits, to keep the character column in place.
    for (std::size_t i = 0; i < kBytesPerLine; ++i)
      line += i < chunk.size() ? " " + hex(static_cast<unsigned char>(chunk[i]), 2) : std::string("   ");
    line += "  ";
    for (const char c : chunk) line += static_cast<char>(c64NameCell(static_cast<unsigned char>(c)));
    view.lines.push_back(line);
  }
  return view;
}

namespace {

// The words naming why an image's file cannot be read whole, as the
// converter names them; "" for a whole file.
std::string damageText(const image::Entry& entry) {
  const auto at = [&](std::string_view words) {
    return std::string(words) + std::to_string(entry.problemTrack) + std::string(text::kChainSector) +
           std::to_string(entry.problemSector);
  };
  switch (entry.problem) {
    case image::Problem::chainLoop: return at(text::kChainLoops);
    case image::Problem::linkOutside: return at(text::kChainOutside);
    case image::Problem::sectorMissing: return at(text::kChainMissing);
    case image::Problem::dataPastEnd: return std::string(text::kDataPastEnd);
    default: return {};
  }
}

}  // namespace

void viewEntry(Monitor& monitor) {
  const FileEntry* entry = currentEntry(monitor);
  if (entry == nullptr) return;
  ViewedFile view = viewedFile(std::string_view(reinterpret_cast<const char*>(entry->name.data()), entry->name.size()),
                               static_cast<unsigned char>(entry->flags), entryBytes(monitor, *entry));
  // The damage notice is a row like the others and scrolls with them, so it must go in before last
  // is worked out from the row count.
  if (const image::Entry* found = imageEntry(monitor, *entry); found != nullptr && !found->isFile())
    view.lines.insert(view.lines.begin(), std::string(text::kViewDamaged) + damageText(*found));
  // The highest top row that still fills the screen: 30 rows give 7. The comparison guards the
  // unsigned subtraction, which would wrap for fewer than 23 rows.
  const std::size_t last = view.lines.size() > kRows ? view.lines.size() - kRows : 0;
  std::size_t top = 0;
  console::Screen& screen = monitor.console.screen;
  for (;;) {
    paintView(screen, view, top);
    const std::string key = readKeyName(monitor.console);
    if (key == "ESC") break;
    if (key == "UP") top = top > 0 ? top - 1 : 0;
    if (key == "DOWN") top = std::min(last, top + 1);
    if (key == "PGUP") top = top > kRows ? top - kRows : 0;
    if (key == "PGDN") top = std::min(last, top + kRows);
    if (key == kHomeKey) top = 0;
    if (key == kEndKey) top = last;
  }
  drawMainScreen(monitor);
}

}  // namespace diskmon
