#include "oxlist/listing.h"

#include <algorithm>
#include <cmath>

#include "oxlist/drives.h"
#include "oxlist/numbers.h"
#include "oxlist/texts.h"
#include "oxlist/writer.h"
#include "platform/program.h"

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

// The per-entry texts are appended into one line, digit by digit: a listing
// of many thousand entries must not pay for temporary strings on each.

// Two digits with leading zeros, cut to the last two.
void appendTwoDigits(std::string& out, unsigned value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

// The decimal digits of a number, right-aligned in `width` (a longer number
// keeps its last `width` digits).
void appendRightAligned(std::string& out, std::uint64_t value, std::size_t width) {
  char digits[20];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (n < width) out.append(width - n, ' ');
  for (std::size_t i = std::min(n, width); i > 0; --i) out += digits[i - 1];
}

void appendEntryDate(std::string& out, std::uint16_t date) {
  appendTwoDigits(out, date & 31);
  out += '-';
  appendTwoDigits(out, (date & 480) / 32);
  out += '-';
  appendTwoDigits(out, date / 512 + 80);
}

// The hour right-aligned in two (12-hour, 12 is "p"), the minute in two digits.
void appendEntryTime(std::string& out, std::uint16_t time) {
  const unsigned minute = (time / 32) & 63;
  const unsigned hour = time / 2048;
  const unsigned shown = hour > 12 ? hour - 12 : hour;
  appendRightAligned(out, shown, 2);
  out += ':';
  appendTwoDigits(out, minute);
  out += hour >= 12 ? 'p' : 'a';
}

void appendEntryPcHalf(std::string& out, std::string_view name, std::uint32_t size, bool directory, std::uint16_t date,
                       std::uint16_t time) {
  const std::size_t start = out.size();
  out += name;
  if (out.size() - start < kNameColumn) out.append(kNameColumn - (out.size() - start), ' ');
  out += "  ";
  if (directory) {
    out += text::kDirectorySize;
  } else {
    // The signed text " 123" right-aligned in ten: its space is padding, or
    // cut off with a ten-digit size.
    appendRightAligned(out, size, kSizeColumn);
    out += ' ';
  }
  appendEntryDate(out, date);
  out += "  ";
  appendEntryTime(out, time);
}

void appendContainerC64Half(std::string& out, const ContainerSummary& summary) {
  out += text::kBlockColumnGap;
  const std::size_t start = out.size();
  if (summary.blocks < 0) {
    out += leftAligned(decimalDigits(summary.blocks), kBlockColumn);
  } else {
    // First kBlockColumn digits of the count, then spaces up to the column's width.
    char digits[12];
    std::size_t n = 0;
    for (auto v = static_cast<std::uint32_t>(summary.blocks); n == 0 || v != 0; v /= 10)
      digits[n++] = static_cast<char>('0' + v % 10);
    for (std::size_t i = n; i > 0 && out.size() - start < kBlockColumn; --i) out += digits[i - 1];
    out.append(kBlockColumn - (out.size() - start), ' ');
  }
  out += kQuote;
  // The name and its closing quote, cut or filled with spaces to 17.
  const std::size_t quoted = out.size();
  out.append(summary.extendedName, 0, kQuotedNameColumn);
  if (out.size() - quoted < kQuotedNameColumn) out += kQuote;
  out.append(kQuotedNameColumn - (out.size() - quoted), ' ');
  out += text::kTypeColumnGap;
  out += summary.typeName;
}

// The running totals of one listing.
struct ListingTotals {
  std::int64_t entriesFound = 0;  // every entry the search returned, shown or not
  std::int64_t bytesTotal = 0;    // their PC sizes; wide, so it cannot wrap
  std::int64_t blocksListed = 0;  // blocks of the containers shown
};

// Writes the line of the entry in the transfer area, if it is shown.
void listEntry(ListerState& state, ListingTotals& totals) {
  const dos::TransferArea& area = state.transferArea;
  const std::string name = area.name();
  const bool directory = (area.attribute() & dos::attrDirectory) != 0;
  ContainerSummary summary;
  if (!directory) summary = readFoundSummary(state);
  if (!directory && state.containerOnly != 0 && !summary.isContainer) return;

  std::string line;
  line.reserve(96);
  appendEntryPcHalf(line, name, area.size(), directory, area.date(), area.time());
  if (directory) {
    line += directoryC64Half(name);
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
  std::string half(text::kDirectoryBlocks);
  half += kQuote;
  half += name;
  half += kQuote;
  if (name.size() < kC64NameWidth) half.append(kC64NameWidth - name.size(), ' ');
  half += text::kDirectoryType;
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
  line += text::kLineEnd;
  writeText(line);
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
    writeLine(state, std::string(text::kNoMatch) + std::string(text::kLineFeed));
    // Nothing was listed from a directory or drive that does not exist: said so, in words.
    if ((result & 0xFF) != dos::noMoreFiles) dos::failureReport(result, dos::reportPath(searchText));
    return;
  }

  ListingTotals totals;
  while (result == dos::ok) {
    listEntry(state, totals);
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
