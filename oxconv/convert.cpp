#include "oxconv/convert.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/container.h"
#include "oxconv/copy_rule.h"
#include "oxconv/texts.h"
#include "platform/dos/dos_copy.h"
#include "platform/line/console_line.h"
#include "platform/program/program.h"

namespace oxconv {

namespace {

void writeLine(std::string_view line) { console::writeLine(line, "\n"); }

// The file a conversion writes: a temporary beside the destination that
// replaces it only on commit. Left uncommitted (a failure report unwinding
// the conversion), it is removed and the destination stays as it was.
// Reports name the destination in full DOS form as it was before the
// conversion; that form is made only for a report.
struct PendingDestination {
  dos::File file;
  bool open = false;  // the temporary exists and is ours to remove

  PendingDestination(std::string_view destination, std::string_view source) {
    dos::checkPath(dos::createTemporary(file, destination, source), destination);
    open = true;
  }
  ~PendingDestination() {
    if (open) dos::discardTemporary(file);
  }
  PendingDestination(const PendingDestination&) = delete;
  PendingDestination& operator=(const PendingDestination&) = delete;

  void write(std::int64_t position, const unsigned char* data, std::size_t n) {
    dos::checkFile(dos::writeAt(file, position, data, n), file);
  }
  void commit() {
    open = false;  // a failed commit removes the temporary itself
    dos::checkFile(dos::commitTemporary(file), file);
  }
};

// A PC-DOS or BASIC-start source whose directory size is 2 GiB or more: that
// size, read as signed 32 bits, went negative, so its data length lies below
// the -2 and -1 of a source of 0 or 1 bytes. Taken from the analysis, so the
// directory is not searched a second time.
bool tooLargeForContainer(const SourceAnalysis& analysis) {
  return (analysis.kind == kindPcDos || analysis.kind == kindBasicStart) && analysis.dataLength < -2;
}

}  // namespace

namespace {

// Reads n bytes at `position` of the source, which is known to have held
// `held` bytes: the bytes below that must come from the file, only those
// past it read as 0x00. A file shortened meanwhile by another program ends
// the program with "Read fault" instead of passing the 0x00 bytes off as data.
void readHeld(dos::File& source, std::int64_t held, std::int64_t position, unsigned char* data, std::size_t n) {
  std::size_t fromFile = 0;
  dos::checkFile(dos::readAt(source, position, data, n, fromFile), source);
  const std::int64_t expected = std::clamp<std::int64_t>(held - (position - 1), 0, static_cast<std::int64_t>(n));
  if (static_cast<std::int64_t>(fromFile) < expected) dos::checkFile(dos::readFault, source);
}

}  // namespace

void copyByRule(dos::File& source, std::int64_t from, dos::File& destination, std::int64_t to, std::int64_t count,
                CopyTally* tally) {
  std::array<unsigned char, kCopyChunk> chunk{};
  unsigned char single = 0;
  // The size the source was opened with: only the program's own writes move it.
  const std::int64_t held = source.size();
  for (std::int64_t i = 1; i <= count;) {
    const std::int64_t offset = i - 1;
    if (count - i > 255) {
      readHeld(source, held, from + offset, chunk.data(), chunk.size());
      dos::checkFile(dos::writeAt(destination, to + offset, chunk.data(), chunk.size()), destination);
      i += kCopyChunk;
      if (tally) ++tally->chunks;
    } else {
      readHeld(source, held, from + offset, &single, 1);
      dos::checkFile(dos::writeAt(destination, to + offset, &single, 1), destination);
      i += 1;
      if (tally) ++tally->singleBytes;
    }
  }
}

void copyBytes(dos::File& source, std::int64_t from, dos::File& destination, std::int64_t to, std::int64_t count) {
  std::int64_t copied = 0;
  dos::copyRange(destination, to, source, from, count, copied);
  copyByRule(source, from + copied, destination, to + copied, count - copied);
}

void printHelp() {
  for (std::string_view line : text::kHelpLines) writeLine(line);
}

void convertToRaw(const ConversionSettings& settings, const SourceAnalysis& analysis, dos::File& source) {
  writeLine("");
  writeLine(std::string(text::kConvertingPrefix) + settings.sourceName + std::string(text::kToRawSuffix));
  // Counted wide: a header length near 0x7FFFFFFF must not wrap.
  const std::int64_t count = std::int64_t{analysis.dataLength} + 2;
  PendingDestination destination(settings.destinationName, settings.sourceName);
  copyBytes(source, container::kLoadCopyOffset + 1, destination.file, 1, count);
  destination.commit();
  const std::string note = dataLengthNote(source.size(), analysis);
  dos::checkFile(dos::close(source), source);
  writeLine(text::kConverted);
  writeNote(note);
}

void convertToContainer(ConversionSettings& settings, const SourceAnalysis& analysis, dos::File& source) {
  writeLine("");
  writeLine(std::string(text::kConvertingPrefix) + std::string(kindName(analysis.kind)) +
            std::string(text::kToContainerSuffix));
  // Such a source would become a header without data and still look converted.
  if (tooLargeForContainer(analysis))
    throw dos::ProgramExit{1, std::string(text::kTooLarge) + ": " + dos::reportPath(settings.sourceName)};
  if (settings.promptForName) settings.extendedName = console::lineInput(text::kPrompt);
  if (settings.extendedName.empty()) settings.extendedName = analysis.defaultName;

  PendingDestination destination(settings.destinationName, settings.sourceName);
  const container::Header header =
      container::buildHeader(analysis.loadAddress, analysis.dataLength, settings.extendedName);
  destination.write(1, header.data(), header.size());
  std::array<unsigned char, 2> loadCopy{};
  container::putWord(loadCopy.data(), analysis.loadAddress);
  destination.write(container::kLoadCopyOffset + 1, loadCopy.data(), loadCopy.size());
  copyBytes(source, analysis.dataStart, destination.file, container::kDataOffset + 1, analysis.dataLength);
  destination.commit();
  // Read while the source is still open; shown after the conversion's own lines.
  const std::string note = disagreementNoteOf(source, settings.sourceName, analysis);
  dos::checkFile(dos::close(source), source);
  writeLine(text::kConverted);
  writeNote(note);
}

void convertSource(ConversionSettings& settings) {
  // One open serves the analysis, the copy and the note.
  dos::File source;
  dos::checkPath(dos::open(source, settings.sourceName, dos::OpenMode::existing), settings.sourceName);
  const SourceAnalysis analysis = analyseSource(source, settings.sourceName);
  if (analysis.kind == kindContainer)
    convertToRaw(settings, analysis, source);
  else
    convertToContainer(settings, analysis, source);
}

int runConverter(std::string_view commandTail, ConversionSettings& settings, int namesFrom) {
  const CommandAction action = readCommandLine(commandTail, settings, namesFrom);
  if (action == CommandAction::showHelp) {
    printHelp();
    return 0;
  }
  // Refused before any file is opened: the second name would be overwritten.
  if (action == CommandAction::tooManyNames) throw dos::ProgramExit{1, std::string(text::kTooManyNames)};
  convertSource(settings);
  return 0;
}

}  // namespace oxconv
