#include "oxlist/listing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "oxlist/drives.h"
#include "oxlist/numbers.h"
#include "oxlist/texts.h"
#include "oxlist/writer.h"
#include "platform/program/program.h"

namespace oxlist {

namespace {

constexpr std::size_t kNameColumn = 13;
constexpr std::size_t kSizeColumn = 10;
constexpr std::size_t kBlockColumn = 6;
constexpr std::size_t kQuotedNameColumn = 17;
constexpr std::size_t kC64NameWidth = 16;
constexpr std::size_t kDirectoryLineWidth = 44;
constexpr std::size_t kHeaderPathWidth = 16;
constexpr std::size_t kHeaderPathTail = 14;
constexpr std::size_t kCountColumn = 5;
constexpr std::size_t kBytesColumn = 10;
constexpr std::size_t kFreeColumn = 14;
constexpr char kQuote = '"';

// The per-entry texts are written into one line through a cursor over room
// made for them beforehand: a listing of many thousand entries must pay
// neither for temporary strings nor for a capacity test per byte.
class LineCursor {
 public:
  // Room for at most `most` more bytes at the end of `out`.
  LineCursor(std::string& out, std::size_t most) : out_(out), start_(out.size()) {
    out_.resize(start_ + most);
    at_ = out_.data() + start_;
  }
  LineCursor(const LineCursor&) = delete;
  LineCursor& operator=(const LineCursor&) = delete;
  // Gives the room not written back.
  ~LineCursor() { out_.resize(static_cast<std::size_t>(at_ - out_.data())); }

  void put(char c) { *at_++ = c; }
  void put(std::string_view text) {
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }
  void fill(char c, std::size_t n) {
    std::memset(at_, c, n);
    at_ += n;
  }
  // Bytes written since the cursor was made.
  std::size_t written() const { return static_cast<std::size_t>(at_ - (out_.data() + start_)); }
  // Spaces up to `column` bytes since the cursor was made.
  void padTo(std::size_t column) {
    if (written() < column) fill(' ', column - written());
  }

  // Two digits with leading zeros, cut to the last two.
  void twoDigits(unsigned value) {
    put(static_cast<char>('0' + value / 10 % 10));
    put(static_cast<char>('0' + value % 10));
  }

  // The decimal digits of a number, right-aligned in `width` (a longer number
  // keeps its last `width` digits).
  void rightAligned(std::uint64_t value, std::size_t width) {
    char digits[20];
    std::size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    if (n < width) fill(' ', width - n);
    for (std::size_t i = std::min(n, width); i > 0; --i) put(digits[i - 1]);
  }

 private:
  std::string& out_;
  std::size_t start_;
  char* at_;
};

constexpr std::size_t kDateWidth = 8;  // "14-03-96"
constexpr std::size_t kTimeWidth = 6;  // " 3:07p"

void putEntryDate(LineCursor& out, std::uint16_t date) {
  out.twoDigits(date & 31);
  out.put('-');
  out.twoDigits((date & 480) / 32);
  out.put('-');
  out.twoDigits(date / 512 + 80);
}

// The hour right-aligned in two (12-hour, 12 is "p"), the minute in two digits.
void putEntryTime(LineCursor& out, std::uint16_t time) {
  const unsigned minute = (time / 32) & 63;
  const unsigned hour = time / 2048;
  const unsigned shown = hour > 12 ? hour - 12 : hour;
  out.rightAligned(shown, 2);
  out.put(':');
  out.twoDigits(minute);
  out.put(hour >= 12 ? 'p' : 'a');
}

void appendEntryDate(std::string& out, std::uint16_t date) {
  LineCursor cursor(out, kDateWidth);
  putEntryDate(cursor, date);
}

void appendEntryTime(std::string& out, std::uint16_t time) {
  LineCursor cursor(out, kTimeWidth);
  putEntryTime(cursor, time);
}

void appendEntryPcHalf(std::string& out, std::string_view name, std::uint32_t size, bool directory, std::uint16_t date,
                       std::uint16_t time) {
  LineCursor cursor(out,
                    std::max(name.size(), kNameColumn) + 2 + text::kDirectorySize.size() + kDateWidth + 2 + kTimeWidth);
  cursor.put(name);
  cursor.padTo(kNameColumn);
  cursor.put("  ");
  if (directory) {
    cursor.put(text::kDirectorySize);
  } else {
    // The signed text " 123" right-aligned in ten: its space is padding, or
    // cut off with a ten-digit size.
    cursor.rightAligned(size, kSizeColumn);
    cursor.put(' ');
  }
  putEntryDate(cursor, date);
  cursor.put("  ");
  putEntryTime(cursor, time);
}

void appendDirectoryC64Half(std::string& out, std::string_view name) {
  LineCursor cursor(
      out, text::kDirectoryBlocks.size() + std::max(name.size(), kC64NameWidth) + 2 + text::kDirectoryType.size());
  cursor.put(text::kDirectoryBlocks);
  cursor.put(kQuote);
  cursor.put(name);
  cursor.put(kQuote);
  if (name.size() < kC64NameWidth) cursor.fill(' ', kC64NameWidth - name.size());
  cursor.put(text::kDirectoryType);
}

void appendContainerC64Half(std::string& out, const ContainerSummary& summary) {
  LineCursor cursor(out, text::kBlockColumnGap.size() + kBlockColumn + 1 + kQuotedNameColumn +
                             text::kTypeColumnGap.size() + summary.typeName.size());
  cursor.put(text::kBlockColumnGap);
  const std::size_t blocksStart = cursor.written();
  if (summary.blocks < 0) {
    cursor.put(leftAligned(decimalDigits(summary.blocks), kBlockColumn));
  } else {
    // First kBlockColumn digits of the count, then spaces up to the column's width.
    char digits[12];
    std::size_t n = 0;
    for (auto v = static_cast<std::uint32_t>(summary.blocks); n == 0 || v != 0; v /= 10)
      digits[n++] = static_cast<char>('0' + v % 10);
    for (std::size_t i = n; i > 0 && cursor.written() - blocksStart < kBlockColumn; --i) cursor.put(digits[i - 1]);
    cursor.padTo(blocksStart + kBlockColumn);
  }
  cursor.put(kQuote);
  // The name and its closing quote, cut or filled with spaces to 17.
  const std::size_t quoted = cursor.written();
  cursor.put(std::string_view(summary.extendedName).substr(0, kQuotedNameColumn));
  if (cursor.written() - quoted < kQuotedNameColumn) cursor.put(kQuote);
  cursor.padTo(quoted + kQuotedNameColumn);
  cursor.put(text::kTypeColumnGap);
  cursor.put(summary.typeName);
}

// The running totals of one listing.
struct ListingTotals {
  std::int64_t entriesFound = 0;  // every entry the search returned, shown or not
  std::int64_t bytesTotal = 0;    // their PC sizes; wide, so it cannot wrap
  std::int64_t blocksListed = 0;  // blocks of the containers shown
};

// Writes the line of the entry in the transfer area, if it is shown. `line`
// is the room the lines are made in, kept from entry to entry.
void listEntry(ListerState& state, ListingTotals& totals, std::string& line) {
  const dos::TransferArea& area = state.transferArea;
  const std::string name = area.name();
  const bool directory = (area.attribute() & dos::attrDirectory) != 0;
  ContainerSummary summary;
  if (!directory) summary = readFoundSummary(state);
  if (!directory && state.containerOnly != 0 && !summary.isContainer) return;

  line.clear();
  appendEntryPcHalf(line, name, area.size(), directory, area.date(), area.time());
  if (directory) {
    appendDirectoryC64Half(line, name);
  } else if (summary.isContainer) {
    totals.blocksListed += summary.blocks;
    appendContainerC64Half(line, summary);
  }
  writeLineInPlace(state, line);
}

}  // namespace

ContainerSummary summaryFromHeader(const unsigned char* bytes, const std::array<std::string_view, 16>& typeNames) {
  ContainerSummary summary;
  if (!container::hasMagicAndMarker(bytes)) return summary;
  summary.isContainer = true;
  summary.extendedName = container::readName(bytes + container::kNameOffset);
  summary.typeName = std::string(typeNames[bytes[container::kTypeOffset] & container::kTypeMask]);
  summary.blocks = container::blockCount(container::readLong(bytes + container::kLengthOffset));
  return summary;
}

ContainerSummary readContainerSummary(const ListerState& state, std::string_view fullName) {
  dos::File file;
  if (dos::open(file, fullName, dos::OpenMode::readOnly) != dos::ok) return {};
  std::array<unsigned char, kSummaryBytes> bytes{};
  const int readResult = dos::readAt(file, 1, bytes.data(), bytes.size());
  dos::check(dos::close(file), fullName);
  if (readResult != dos::ok) return {};
  return summaryFromHeader(bytes.data(), state.typeNames);
}

ContainerSummary readFoundSummary(const ListerState& state) {
  std::array<unsigned char, kSummaryBytes> bytes{};
  if (dos::readFound(state.transferArea, bytes.data(), bytes.size()) != dos::ok) return {};
  return summaryFromHeader(bytes.data(), state.typeNames);
}

std::string formatEntryDate(std::uint16_t date) {
  std::string text;
  appendEntryDate(text, date);
  return text;
}

std::string formatEntryTime(std::uint16_t time) {
  std::string text;
  appendEntryTime(text, time);
  return text;
}

std::string entryPcHalf(std::string_view name, std::uint32_t size, bool directory, std::uint16_t date,
                        std::uint16_t time) {
  std::string half;
  appendEntryPcHalf(half, name, size, directory, date, time);
  return half;
}

std::string directoryC64Half(std::string_view name) {
  std::string half;
  appendDirectoryC64Half(half, name);
  return half;
}

std::string containerC64Half(const ContainerSummary& summary) {
  std::string half;
  appendContainerC64Half(half, summary);
  return half;
}

std::string directoryLine(std::string_view path, std::string_view pattern) {
  std::string line(text::kDirectoryOf);
  line += path;
  line += pattern;
  return leftAligned(line, kDirectoryLineWidth);
}

std::string c64HeaderLine(int currentDriveNumber, std::string_view path) {
  std::string shown(path);
  for (char& c : shown) {
    if (c == '\\') c = '/';
  }
  if (shown.size() > kHeaderPathWidth) shown = ".." + shown.substr(shown.size() - kHeaderPathTail);
  std::string line(kDirectoryLineWidth, ' ');
  line += signedDecimal(currentDriveNumber);
  line += ' ';
  line += kQuote;
  line += leftAligned(shown, kHeaderPathWidth);
  line += kQuote;
  line += text::kOrvexMark;
  return line;
}

void writeVolumeLine(ListerState& state, char driveLetter, bool hasLabel, std::string_view label) {
  std::string line(text::kVolumeInDrive);
  line += driveLetter;
  if (!hasLabel) {
    line += text::kHasNoLabel;
    writeLine(state, line);
    return;
  }
  line += text::kLabelIs;
  line += label;
  writeUncountedLine(line);
}

std::string totalsLine(std::int64_t entriesFound, std::int64_t bytesTotal, std::int64_t blocksListed) {
  std::string line;
  if (entriesFound == 1) {
    line = text::kOneFile;
  } else {
    line = text::kFilesIndent;
    line += rightAlignedWhole(decimalDigits(entriesFound), kCountColumn);
    line += text::kFiles;
  }
  line += rightAlignedWhole(signedDecimal(bytesTotal), kBytesColumn);
  line += text::kBytes;
  line += signedDecimal(blocksListed);
  line += text::kBlocksListed;
  return line;
}

std::string freeLine(double freeBytes) {
  // The product of three 16-bit numbers is a whole number well inside a double's exact range.
  const auto whole = static_cast<std::int64_t>(freeBytes);
  const auto blocks = static_cast<std::int64_t>(std::floor(freeBytes / 254.0));
  std::string line(text::kFreeIndent);
  line += rightAlignedWhole(signedDecimal(whole), kFreeColumn);
  line += text::kBytesFree;
  line += signedDecimal(blocks);
  line += text::kBlocksFree;
  return line;
}

std::string searchReport(const std::string& path, const std::string& pattern) {
  const std::string searchText = path + pattern;
  std::string report = dos::reportPath(searchText);
  if (!dos::typedWord(searchText).empty()) return report;
  if (const std::string typed = dos::typedWord(path); typed.find('/') != std::string::npos)
    report += " (" + typed + ")";
  return report;
}

void listDirectory(ListerState& state, std::string& path, const std::string& pattern, int attributeMask) {
  const int drive = resolveListingPath(state, path);
  const std::string searchText = path + pattern;

  std::string label;
  const bool hasLabel = findVolumeLabel(state, searchText, label);
  writeVolumeLine(state, driveLetter(drive), hasLabel, label);
  writeLine(state, std::string(text::kSerialNumberIs) + volumeSerialText(state, drive));
  writeLine(state, directoryLine(path, pattern));
  writeLine(state, c64HeaderLine(currentDriveNumber(), path));

  int result = dos::findFirst(state.transferArea, searchText, attributeMask);
  if (result != dos::ok) {
    writeLine(state, text::kNoMatch, std::string(text::kLineFeed) + std::string(text::kLineEnd));
    // Nothing was listed from a directory or drive that does not exist: said so, in words.
    if ((result & 0xFF) != dos::noMoreFiles) dos::failureReport(result, searchReport(path, pattern));
    return;
  }

  ListingTotals totals;
  std::string line;
  while (result == dos::ok) {
    listEntry(state, totals, line);
    const std::uint32_t size = state.transferArea.size();
    result = dos::findNext(state.transferArea);
    ++totals.entriesFound;
    totals.bytesTotal += size;
  }
  if (result != dos::noMoreFiles) dos::failureReport(result, searchText);

  writeLine(state, totalsLine(totals.entriesFound, totals.bytesTotal, totals.blocksListed));
  writeLine(state, freeLine(freeBytes(drive)));
  syncCursor();
}

}  // namespace oxlist
