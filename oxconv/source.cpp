/*
 * Decides from a source's first bytes what kind it is, where its data starts, how long it is and
 * which name it gets by default, and words the notes about sources that look doubtful.
 * analyseSource fills a window from the start of the file and analyseWindow picks the kind from
 * it. The notes come afterwards: disagreementNoteOf reads more of the still open file and compares
 * it with the fuller image readers. They take the analysis as const, so a note never alters how a
 * source is converted. The analysis takes its size from a directory lookup, the disagreement note
 * from the open file.
 */
#include "oxconv/source.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "common/container.h"
#include "common/image.h"
#include "common/image_bytes.h"
#include "common/image_load.h"
#include "oxconv/texts.h"
#include "platform/dos/dos.h"
#include "platform/line/console_line.h"
#include "platform/program/program.h"

namespace oxconv {

namespace {

// The usual start of BASIC programs on the C64; it serves both as the test and as the load
// address.
constexpr std::uint16_t kBasicStart = 0x0801;

// Lengths are 32-bit in the header; a sum that leaves the range keeps its
// sign, so that a wild value never turns into a huge positive copy.
std::int32_t clampLength(std::int64_t value) {
  // A source of 0 bytes gives -2 and stays negative, which copyBytes treats as nothing to copy;
  // 3,000,000,000 becomes 2,147,483,647.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

bool isTapeImage(const unsigned char* window) {
  return std::memcmp(window, kTapeSignature.data(), kTapeSignature.size()) == 0;
}

bool isBasicStart(const unsigned char* window) { return container::readWord(window) == kBasicStart; }

// Strips the zero padding at the end only; zeros inside the name stay, and a name of nothing but
// zeros becomes empty.
std::string withoutTrailingZeros(std::string name) {
  while (!name.empty() && name.back() == '\0') name.pop_back();
  return name;
}

std::string tapeDefaultName(const unsigned char* window, std::string_view sourceName) {
  const std::string entryName(reinterpret_cast<const char*>(window + kTapeNameOffset), kTapeNameSize);
  // The comparison covers the whole fixed-size field, padding included, so the generic name must
  // match byte for byte.
  if (entryName != kTapeGenericName) return entryName;
  const std::string fileName = defaultExtendedName(sourceName);
  // Drops the last four characters, whatever they are, as a dot and three-letter extension:
  // GAME.T64 gives GAME. A name of four characters or fewer gives an empty name.
  return fileName.size() > 4 ? fileName.substr(0, fileName.size() - 4) : std::string();
}

}  // namespace

std::string defaultExtendedName(std::string_view sourceName) {
  // Quotes are removed only as a pair; the size test keeps a lone quote from counting as both
  // ends.
  if (sourceName.size() >= 2 && sourceName.front() == '"' && sourceName.back() == '"')
    sourceName = sourceName.substr(1, sourceName.size() - 2);
  // The colon counts as a separator too, so "C:demo.prg" gives "DEMO.PRG". A path that ends in a
  // separator gives an empty name.
  const std::size_t cut = sourceName.find_last_of("\\/:");
  std::string name(cut == std::string_view::npos ? sourceName : sourceName.substr(cut + 1));
  // Only a to z are changed, whatever the locale; other bytes pass through as they are.
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

SourceAnalysis analyseWindow(const unsigned char* window, std::int32_t size, std::string_view sourceName) {
  SourceAnalysis analysis;
  // A container states its own length, so the size is not consulted here. dataLengthNote compares
  // the two later.
  if (container::hasMagicAndMarker(window)) {
    analysis.kind = kindContainer;
    analysis.dataLength = container::readLong(window + container::kLengthOffset);
    return analysis;
  }
  if (isBasicStart(window)) {
    analysis.kind = kindBasicStart;
    analysis.loadAddress = kBasicStart;
    // The two bytes of the load address are not data; the data therefore starts at position 3,
    // counted from 1.
    analysis.dataLength = clampLength(std::int64_t{size} - 2);
    analysis.dataStart = 3;
    analysis.defaultName = withoutTrailingZeros(defaultExtendedName(sourceName));
    return analysis;
  }
  if (isTapeImage(window)) {
    analysis.kind = kindTapeImage;
    analysis.loadAddress = container::readWord(window + kTapeStartOffset);
    // The end is read as 32 bits but the start as 16, so the difference can be far out of range or
    // negative; it is worked out in 64 bits and then clamped.
    const std::int64_t end = container::readLong(window + kTapeEndOffset);
    // The end address itself is counted: a start of 0x0801 and an end of 0x0900 give 256 bytes.
    analysis.dataLength = clampLength(end - analysis.loadAddress + 1);
    analysis.dataStart = kTapeDataStart;
    analysis.defaultName = withoutTrailingZeros(tapeDefaultName(window, sourceName));
    return analysis;
  }
  // The catch-all: whatever matched none of the tests above is taken as a load address followed by
  // data, so no source is refused here.
  analysis.kind = kindPcDos;
  analysis.loadAddress = container::readWord(window);
  analysis.dataLength = clampLength(std::int64_t{size} - 2);
  analysis.dataStart = 3;
  analysis.defaultName = withoutTrailingZeros(defaultExtendedName(sourceName));
  return analysis;
}

SourceAnalysis analyseSource(std::string_view sourceName) {
  dos::File file;
  dos::checkPath(dos::open(file, sourceName, dos::OpenMode::existing), sourceName);
  const SourceAnalysis analysis = analyseSource(file, sourceName);
  dos::checkFile(dos::close(file), file);
  return analysis;
}

SourceAnalysis analyseSource(dos::File& source, std::string_view sourceName) {
  // The window starts as zeros, so bytes that a short source does not fill have a defined value in
  // the tests.
  std::array<unsigned char, kWindowSize> window{};
  dos::checkFile(dos::readAt(source, 1, window.data(), window.size()), source);
  // The default name comes from the name as typed: a host path's DOS form
  // may hold an alias where the user typed the long name.
  const std::string typed = dos::typedWord(sourceName);
  return analyseWindow(window.data(), sourceFileSize(sourceName), typed.empty() ? sourceName : typed);
}

std::string_view kindName(int kind) {
  // The kind is a plain int used as an index, so values outside the table must be caught first.
  if (kind >= 0 && kind < static_cast<int>(text::kKindNames.size())) return text::kKindNames[static_cast<size_t>(kind)];
  return text::kUnknownKind;
}

std::string_view sourceKindName(std::string_view sourceName) { return kindName(analyseSource(sourceName).kind); }

namespace {

// The size the directory reports, unsigned; 0 when the lookup fails.
std::uint32_t directorySize(std::string_view sourceName) {
  // A DOS search passes over hidden and system files unless their attributes are asked for.
  constexpr int kFilesOfAnyKind = dos::attrReadOnly | dos::attrHidden | dos::attrSystem;
  dos::TransferArea area;
  if (dos::findFirst(area, sourceName, kFilesOfAnyKind) != dos::ok) return 0;
  return area.size();
}

}  // namespace

std::int32_t sourceFileSize(std::string_view sourceName) {
  // Sizes above 2,147,483,647 turn negative here: 3,000,000,000 becomes -1,294,967,296.
  // sourceTooLargeForContainer tests the unsigned size to tell such a source apart.
  return static_cast<std::int32_t>(directorySize(sourceName));
}

bool sourceTooLargeForContainer(std::string_view sourceName) {
  return directorySize(sourceName) > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
}

namespace {

constexpr std::size_t kTapeSlotOffset = 64;  // the first directory slot

// How the tape's first slot and its file count differ from the fixed reading.
std::vector<std::string> tapeDifferences(std::string_view head, std::uint64_t size) {
  std::vector<std::string> differences;
  const std::uint32_t offset = image::detail::longAt(head, kTapeSlotOffset + 8);
  const image::Listing listing = image::readTape(head);
  // The slot stores an offset counted from 0, while kTapeDataStart is a position counted from 1.
  if (offset != kTapeDataStart - 1)
    differences.push_back(std::string(text::kNoteTapeOffset) + std::to_string(offset) +
                          std::string(text::kNoteTapeOffsetRead));
  const std::uint16_t start = image::detail::wordAt(head, kTapeStartOffset);
  const std::uint16_t end = image::detail::wordAt(head, kTapeEndOffset);
  if (end == image::kOldToolsEnd) {
    differences.emplace_back(text::kNoteTapeEndOld);
  } else if (end >= start && std::uint64_t{offset} + (end - start) > size) {
    // With offset 1024, start 0x0801 and end 0x0A01 the data needs 1536 bytes, so a file of 1500
    // gets this note. An end below the start gets none.
    differences.emplace_back(text::kNoteTapeEndPast);
  }
  // The conversion takes only the first file, so further entries of type 1 are worth a remark.
  const auto files = std::count_if(listing.entries.begin(), listing.entries.end(),
                                   [](const image::Entry& e) { return e.entryType == 1; });
  if (files > 1)
    differences.push_back(std::string(text::kNoteTapeFilesPrefix) + std::to_string(files) +
                          std::string(text::kNoteTapeFilesSuffix));
  return differences;
}

// The tape directory is read no further than this: what a longer one holds
// past it is never taken into the note.
constexpr std::int64_t kTapeDirectoryLimit = 1 << 20;

// Reads the file's bytes from `from` to the end of `head` into it.
int readInto(dos::File& file, std::string& head, std::size_t from) {
  if (head.size() == from) return dos::ok;
  // from is an index counted from 0, while readAt counts positions from 1.
  return dos::readAt(file, static_cast<std::int64_t>(from) + 1, reinterpret_cast<unsigned char*>(head.data() + from),
                     head.size() - from);
}

// What the note looks at from the source's start: the bytes that tell the
// kinds of image apart and, for a tape, its directory. Disk images and PC64
// files are known by those bytes, the size and the name, so a long source
// costs no more memory than a short one.
int readNoteHead(dos::File& file, const SourceAnalysis& analysis, std::string& head) {
  head.resize(static_cast<std::size_t>(std::min<std::int64_t>(file.size(), image::kIdentifyHeadSize)));
  const int e = readInto(file, head, 0);
  if (e != dos::ok || analysis.kind != kindTapeImage) return e;
  const std::size_t header = head.size();
  // The directory's size is known only from the header just read, hence the second read, which
  // fetches just the part after it.
  const auto directory = static_cast<std::int64_t>(image::tapeDirectorySize(head));
  head.resize(static_cast<std::size_t>(std::min({file.size(), kTapeDirectoryLimit, directory})));
  return readInto(file, head, header);
}

}  // namespace

std::string disagreementNote(std::string_view head, std::uint64_t size, std::string_view extension,
                             const SourceAnalysis& analysis) {
  std::vector<std::string> differences;
  if (analysis.kind == kindTapeImage) {
    differences = tapeDifferences(head, size);
  } else if (analysis.kind == kindPcDos || analysis.kind == kindBasicStart) {
    // These kinds are converted as plain load address and data, so a source that the image readers
    // recognise deserves a warning.
    switch (image::identify(head, size, extension)) {
      case image::Kind::tape: differences.emplace_back(text::kNoteIsTape); break;
      case image::Kind::disk: differences.emplace_back(text::kNoteIsDisk); break;
      case image::Kind::pc64: differences.emplace_back(text::kNoteIsPc64); break;
      case image::Kind::none: break;
    }
  }
  if (differences.empty()) return {};
  std::string note(text::kNotePrefix);
  for (std::size_t i = 0; i < differences.size(); ++i) {
    if (i > 0) note += text::kNoteSeparator;
    note += differences[i];
  }
  return note + std::string(text::kNoteAdvice);
}

std::string disagreementNoteOf(dos::File& source, std::string_view sourceName, const SourceAnalysis& analysis) {
  if (analysis.kind == kindContainer) return {};
  std::string head;
  // The note is an extra, so a failed read drops it and does not end the run.
  if (readNoteHead(source, analysis, head) != dos::ok) return {};
  return disagreementNote(head, static_cast<std::uint64_t>(source.size()), image::extensionOf(sourceName), analysis);
}

std::string dataLengthNote(std::int64_t size, const SourceAnalysis& analysis) {
  if (analysis.kind != kindContainer || analysis.dataLength < 0) return {};
  // A file that ends before the data area holds 0 data bytes, not a negative number.
  const std::int64_t held = std::max<std::int64_t>(size - container::kDataOffset, 0);
  // Only a shortage is noted: 120 bytes stated with 100 held gives a note, while 100 stated with
  // 120 held gives none.
  if (analysis.dataLength <= held) return {};
  return std::string(text::kNotePrefix) + std::string(text::kNoteLengthPrefix) + std::to_string(analysis.dataLength) +
         std::string(text::kNoteLengthMiddle) + std::to_string(held) + std::string(text::kNoteLengthSuffix);
}

void writeNote(const std::string& note) {
  if (note.empty()) return;
  // Puts the note after the output printed so far when both streams go to the same place.
  console::flushStandardOutput();
  std::fputs((note + "\n").c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace oxconv
