#include "oxlist/listing.h"

#include <cmath>

#include "oxlist/drives.h"
#include "oxlist/numbers.h"
#include "oxlist/texts.h"
#include "oxlist/writer.h"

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

// Two digits with leading zeros, cut to the last two.
std::string twoDigits(unsigned value) { return rightAligned("0" + std::to_string(value), 2); }

// The running totals of one listing.
struct ListingTotals {
  std::int64_t entriesFound = 0;  // every entry the search returned, shown or not
  std::int64_t bytesTotal = 0;    // their PC sizes; wide, so it cannot wrap
  std::int64_t blocksListed = 0;  // blocks of the containers shown
};

// Writes the line of the entry in the transfer area, if it is shown.
void listEntry(ListerState& state, const std::string& path, ListingTotals& totals) {
  const dos::TransferArea& area = state.transferArea;
  const std::string name = area.name();
  const bool directory = (area.attribute() & dos::attrDirectory) != 0;
  ContainerSummary summary;
  if (!directory) summary = readContainerSummary(state, path + name);
  if (!directory && state.containerOnly != 0 && !summary.isContainer) return;

  std::string line = entryPcHalf(name, area.size(), directory, area.date(), area.time());
  if (directory) {
    line += directoryC64Half(name);
  } else if (summary.isContainer) {
    totals.blocksListed += summary.blocks;
    line += containerC64Half(summary);
  }
  writeLine(state, line);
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

std::string formatEntryDate(std::uint16_t date) {
  const unsigned day = date & 31;
  const unsigned month = (date & 480) / 32;
  const unsigned year = date / 512 + 80;
  return twoDigits(day) + "-" + twoDigits(month) + "-" + twoDigits(year);
}

std::string formatEntryTime(std::uint16_t time) {
  const unsigned minute = (time / 32) & 63;
  const int hour = time / 2048;
  std::string h = rightAligned(signedDecimal(hour), 2);
  char suffix = 'a';
  if (h > "12") {
    h = rightAligned(" " + signedDecimal(hour - 12), 2);
    suffix = 'p';
  }
  if (suffix == 'a' && h == "12") suffix = 'p';
  return h + ":" + twoDigits(minute) + suffix;
}

std::string entryPcHalf(std::string_view name, std::uint32_t size, bool directory, std::uint16_t date,
                        std::uint16_t time) {
  std::string half = std::string(name);
  if (half.size() < kNameColumn) half.append(kNameColumn - half.size(), ' ');
  half += "  ";
  if (directory) {
    half += text::kDirectorySize;
  } else {
    half += rightAligned(signedDecimal(size), kSizeColumn);
    half += ' ';
  }
  half += formatEntryDate(date);
  half += "  ";
  half += formatEntryTime(time);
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
  std::string half(text::kBlockColumnGap);
  half += leftAligned(decimalDigits(summary.blocks), kBlockColumn);
  half += kQuote;
  std::string quoted = summary.extendedName;
  quoted += kQuote;
  quoted.append(kC64NameWidth, ' ');
  half += quoted.substr(0, kQuotedNameColumn);
  half += text::kTypeColumnGap;
  half += summary.typeName;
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
  const char driveLetter = static_cast<char>(drive + 64);
  const std::string searchText = path + pattern;

  std::string label;
  const bool hasLabel = findVolumeLabel(state, searchText, label);
  writeVolumeLine(state, driveLetter, hasLabel, label);
  writeLine(state, std::string(text::kSerialNumberIs) + volumeSerialText(state, drive));
  writeLine(state, directoryLine(path, pattern));
  writeLine(state, c64HeaderLine(static_cast<unsigned char>(currentDriveLetter()) - 64, path));

  int result = dos::findFirst(state.transferArea, searchText, attributeMask);
  if (result != dos::ok) {
    writeLine(state, std::string(text::kNoMatch) + std::string(text::kLineFeed));
    // Nothing was listed from a directory or drive that does not exist: said so, in words.
    if ((result & 0xFF) != dos::noMoreFiles) dos::failureReport(result, dos::reportPath(searchText));
    return;
  }

  ListingTotals totals;
  while (result == dos::ok) {
    listEntry(state, path, totals);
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
