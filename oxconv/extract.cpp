#include "oxconv/extract.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "common/container.h"
#include "common/image_load.h"
#include "oxconv/texts.h"
#include "platform/console_line.h"
#include "platform/dirtest.h"
#include "platform/dos.h"
#include "platform/program.h"

namespace oxconv {

namespace {

std::string hex(unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

// Ends the program with the failure report for `name`, unless error is 0.
// The full path is made only for a report: each making is a directory lookup.
void checkFile(int error, std::string_view name) {
  if (error != dos::ok) dos::failureReport(error, dos::reportPath(name));
}

std::string readExisting(std::string_view name) {
  dos::File file;
  checkFile(dos::open(file, name, dos::OpenMode::readOnly), name);
  std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(file.size(), 0)), '\0');
  if (!bytes.empty())
    checkFile(dos::readAt(file, 1, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()), name);
  checkFile(dos::close(file), name);
  return bytes;
}

// Whole or not at all: a temporary beside the destination, renamed over it.
// `source` is the image when the destination exists (it might be the image
// itself), else "" (a new name cannot be).
void writeWhole(std::string_view name, std::string_view bytes, std::string_view source) {
  dos::File file;
  checkFile(dos::createTemporary(file, name, source), name);
  if (const int e = dos::writeAt(file, 1, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())) {
    dos::discardTemporary(file);
    checkFile(e, name);
  }
  checkFile(dos::commitTemporary(file), name);
}

// The DOS names in the directory, from one search: which containers exist already.
std::set<std::string> namesIn(std::string_view directory) {
  std::set<std::string> names;
  std::string pattern(directory);
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/' && pattern.back() != ':') pattern += '\\';
  pattern += "*.*";
  constexpr int kAnyFile = dos::attrReadOnly | dos::attrHidden | dos::attrSystem | dos::attrDirectory;
  dos::TransferArea area;
  for (int e = dos::findFirst(area, pattern, kAnyFile); e == dos::ok; e = dos::findNext(area))
    names.insert(area.name());
  return names;
}

std::string problemText(const image::Entry& entry) {
  const std::string where =
      std::to_string(entry.problemTrack) + std::string(text::kSectorWord) + std::to_string(entry.problemSector);
  switch (entry.problem) {
    case image::Problem::scratched: return std::string(text::kScratched);
    case image::Problem::partition: return std::string(text::kPartition);
    case image::Problem::notAFile:
      return std::string(text::kNotAFilePrefix) + std::to_string(entry.entryType) + std::string(text::kNotAFileSuffix);
    case image::Problem::chainLoop: return std::string(text::kNotWritten) + std::string(text::kChainLoops) + where;
    case image::Problem::linkOutside: return std::string(text::kNotWritten) + std::string(text::kChainOutside) + where;
    case image::Problem::sectorMissing:
      return std::string(text::kNotWritten) + std::string(text::kChainMissing) + where;
    case image::Problem::dataPastEnd:
      return std::string(text::kNotWritten) + std::string(text::kDataPastEndPrefix) + std::to_string(entry.dataOffset) +
             std::string(text::kDataPastEndSuffix);
    case image::Problem::tooShort:
      return std::string(text::kNotWritten) + std::string(text::kTooShortPrefix) + std::to_string(entry.size) +
             std::string(text::kTooShortSuffix);
    case image::Problem::headerMissing: return std::string(text::kNotWritten) + std::string(text::kHeaderCut);
    case image::Problem::none: break;
  }
  return {};
}

std::string notes(const image::Entry& entry) {
  std::string text;
  if (entry.recordLength != 0 || (entry.typeByte & container::kTypeMask) == container::typeRel)
    text += std::string(text::kNoteRecordLength) + std::to_string(entry.recordLength);
  if (!(entry.typeByte & container::kClosedBit)) text += text::kNoteUnclosed;
  if (entry.typeDefaulted)
    text += std::string(text::kNoteTypePrefix) + hex(entry.statedType, 2) + std::string(text::kNoteTypeSuffix);
  if (entry.endMended)
    text += std::string(text::kNoteEndPrefix) + hex(entry.statedEnd, 4) + std::string(text::kNoteEndMiddle) +
            hex(entry.usedEnd, 4);
  return text;
}

std::string directoryProblemText(const image::Listing& listing) {
  const std::string where =
      std::to_string(listing.directoryTrack) + std::string(text::kSectorWord) + std::to_string(listing.directorySector);
  switch (listing.directoryProblem) {
    case image::DirectoryProblem::headerMissing: return std::string(text::kDirectoryHeaderMissing);
    case image::DirectoryProblem::loop:
      return std::string(text::kDirectoryLoops) + where + std::string(text::kDirectoryStopped);
    case image::DirectoryProblem::linkOutside:
      return std::string(text::kDirectoryOutside) + where + std::string(text::kDirectoryStopped);
    case image::DirectoryProblem::sectorMissing:
      return std::string(text::kDirectoryMissing) + where + std::string(text::kDirectoryStopped);
    case image::DirectoryProblem::none: break;
  }
  return {};
}

void printLine(std::string_view line) { console::writeStandardOutput(std::string(line) + "\n"); }

std::string inDirectory(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':') path += '\\';
  return path + std::string(name);
}

// Writes one entry's container unless an identical one is there or a
// different one is to be kept; the result text and whether it counts as done.
std::pair<std::string, bool> settleEntry(const ExtractRequest& request, const image::Entry& entry,
                                         std::string_view file, const std::string& name, bool exists) {
  const std::string destination = inDirectory(request.directory, name);
  const std::string bytes = containerFor(entry, file);
  if (exists) {
    if (readExisting(destination) == bytes) return {name + std::string(text::kUnchanged) + notes(entry), true};
    if (!request.force) return {std::string(text::kNotWritten) + name + std::string(text::kExistsAndDiffers), false};
  }
  writeWhole(destination, bytes, exists ? std::string_view(request.imageName) : std::string_view());
  return {name + notes(entry), true};
}

}  // namespace

bool wantsAllEntries(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] != nullptr && std::string_view(argv[i]) == text::kAllEntriesOption) return true;
  return false;
}

ExtractRequest readExtractRequest(int argc, char** argv) {
  ExtractRequest request;
  std::vector<char*> positional = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == text::kAllEntriesOption) continue;
    if (argument == text::kForceOption) {
      request.force = true;
      continue;
    }
    positional.push_back(argv[i]);
  }
  if (positional.size() < 2 || positional.size() > 3) throw dos::ProgramExit{1, std::string(text::kAllEntriesUsage)};
  std::vector<std::string> names;
  for (std::size_t i = 1; i < positional.size(); ++i) names.push_back(image::dosPathOfArgument(argv[0], positional[i]));
  request.imageName = names[0];
  if (names.size() > 1) request.directory = names[1];
  return request;
}

std::string entryLine(const image::Entry& entry, std::string_view result) {
  return image::directoryLine(entry.blocks, entry.name, entry.typeByte) + std::string(text::kResultGap) +
         std::string(result);
}

int extractAllEntries(const ExtractRequest& request) {
  const std::string bytes = image::loadImage(request.imageName);
  const image::Listing listing = image::readImage(bytes, image::extensionOf(request.imageName));
  if (listing.kind == image::Kind::none)
    throw dos::ProgramExit{1, std::string(text::kNotAnImage) + ": " + dos::reportPath(request.imageName)};
  if (!request.directory.empty()) {
    if (!dos::isDirectoryPath(request.directory))
      dos::failureReport(dos::pathNotFound, dos::reportPath(request.directory));
  }
  const std::vector<std::string> names = containerNames(listing.entries);
  const std::set<std::string> existing = namesIn(request.directory);
  bool allDone = true;
  for (std::size_t i = 0; i < listing.entries.size(); ++i) {
    const image::Entry& entry = listing.entries[i];
    if (!entry.isFile()) {
      printLine(entryLine(entry, problemText(entry)));
      if (!entry.isSkipped()) allDone = false;
      continue;
    }
    // One file's bytes at a time: entries may share their data many times over.
    const auto [result, done] =
        settleEntry(request, entry, image::fileBytes(bytes, listing, entry), names[i], existing.count(names[i]) != 0);
    printLine(entryLine(entry, result));
    allDone = allDone && done;
  }
  if (listing.freeSlots > 0)
    printLine(std::to_string(listing.freeSlots) +
              std::string(listing.freeSlots == 1 ? text::kFreeSlotSuffix : text::kFreeSlotsSuffix));
  if (listing.directoryProblem != image::DirectoryProblem::none) {
    printLine(directoryProblemText(listing));
    allDone = false;
  }
  return allDone ? 0 : 1;
}

int allEntriesMain(int argc, char** argv) { return extractAllEntries(readExtractRequest(argc, argv)); }

}  // namespace oxconv
