/*
 * Turns one image into separate container files and prints a line for each entry of its listing.
 * extractAllEntries loads and reads the image, turns down what it cannot use, settles the
 * directory and then takes the entries in listing order. settleEntry tries to write one container
 * and hands back a Settled, from which the loop learns what to print, what to report and whether
 * to go on. The remaining helpers mostly build the texts for those lines. Results go to standard
 * output and reports to standard error, with standard output flushed first so that the two keep
 * their order.
 */
#include "oxconv/extract.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "common/container.h"
#include "common/image_load.h"
#include "common/image_words.h"
#include "common/petscii_display.h"
#include "oxconv/command.h"
#include "oxconv/texts.h"
#include "platform/dos/dirtest.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_made_up.h"
#include "platform/line/console_line.h"
#include "platform/program/program.h"

namespace oxconv {

namespace {

// The digits are a minimum: 5 with two digits gives "05", but 0x10000 with four would give five
// digits, which is why notes cuts end addresses to 16 bits before the call.
std::string hex(unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

// Gives the words for an entry that gets no container. The place in where is used by the three
// chain problems only. The switch has no default label, so a compiler can warn when a new Problem
// value is not handled here.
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
    // A size of 0 takes one wording and every other size the wording for one, so this problem must
    // not be set for longer data.
    case image::Problem::tooShort:
      return std::string(text::kTooShortPrefix) +
             std::string(entry.size == 0 ? text::kTooShortNothing : text::kTooShortOne) +
             std::string(text::kTooShortSuffix);
    case image::Problem::headerMissing: return std::string(text::kNotWritten) + std::string(text::kHeaderCut);
    case image::Problem::none: break;
  }
  return {};
}

// Collects the remarks that follow a name that was written or found unchanged; an entry with
// nothing odd about it gives "".
std::string notes(const image::Entry& entry) {
  std::string text;
  // A relative file states its record length even when that is 0; other types state it only when
  // it is set.
  if (entry.recordLength != 0 || (entry.typeByte & container::kTypeMask) == container::typeRel)
    text += std::string(text::kNoteRecordLength) + std::to_string(entry.recordLength);
  if (!(entry.typeByte & container::kClosedBit)) text += text::kNoteUnclosed;
  // The three wordings for a defaulted type exclude each other and are tried in this order. A
  // letter wins; with no letter, type or first track there was nothing to go by; otherwise the
  // stated type is shown in hex, so a type of 0 with a first track set reads "00".
  if (entry.typeDefaulted && entry.typeLetter != 0)
    text += std::string(text::kNoteLetterPrefix) + entry.typeLetter + std::string(text::kNoteLetterSuffix);
  else if (entry.typeDefaulted && entry.statedType == 0 && entry.entryType == 0 && entry.firstTrack == 0)
    text += text::kNoteNoLetter;  // a PC64 file without an extension
  else if (entry.typeDefaulted)
    text += std::string(text::kNoteTypePrefix) + hex(entry.statedType, 2) + std::string(text::kNoteTypeSuffix);
  // Addresses as the tape stores them: the top of memory, $10000, as $0000.
  if (entry.endMended)
    text += std::string(text::kNoteEndPrefix) + hex(entry.statedEnd & 0xFFFF, 4) + std::string(text::kNoteEndMiddle) +
            hex(entry.usedEnd & 0xFFFF, 4);
  // An overlapsEntry of 0 means that there is no overlap, so it is never printed as a number.
  if (entry.overlapsEntry != 0) text += std::string(text::kNoteOverlapPrefix) + std::to_string(entry.overlapsEntry);
  return text;
}

// The same words as every program that reports this damage.
std::string directoryProblemText(const image::Listing& listing) { return image::words::directoryProblemText(listing); }

void printLine(std::string_view line) { console::writeLine(line, "\n"); }
void printLine(const console::ShownText& line) { console::writeLine(line, "\n"); }

// The entry's line with its C64 part shown in the C64's character set on a terminal.
console::ShownText entryShown(const image::Listing& listing, const image::Entry& entry, std::string_view result) {
  console::ShownText line;
  const std::string c64 = image::directoryLine(entry.blocks, entry.name, image::listedType(listing, entry));
  // Only the directory part is handed over with its C64 screen form. The result holds program text
  // and is added as code page 437 text, so it must stay out of the C64 conversion.
  console::appendShown(line, c64, petscii::screenText(c64));
  console::appendCp437(line, std::string(text::kResultGap) + std::string(result));
  return line;
}

std::string slotsClaimedText(const image::Listing& listing) {
  return std::string(text::kSlotsClaimedPrefix) + std::to_string(listing.tapeSlotsClaimed) +
         std::string(listing.tapeSlotsClaimed == 1 ? text::kSlotClaimedMiddle : text::kSlotsClaimedMiddle) +
         std::to_string(listing.tapeSlots) + std::string(text::kSlotsClaimedSuffix);
}

// An empty directory gives the bare name, which means the current one. No backslash is added after
// a colon: "C:" and "GAME" give "C:GAME", in the drive's current directory, where "C:\GAME" would
// be in its root.
std::string inDirectory(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':') path += '\\';
  return path + std::string(name);
}

// Without the flush, a report could appear ahead of entry lines that were printed earlier but are
// still buffered.
void reportLine(std::string_view line) {
  console::flushStandardOutput();
  console::writeStandardError(std::string(text::kProgramName) + ": " + std::string(line));
}

// What became of one entry's container: the text for its line, whether it
// counts as done, and for one not written the report for standard error.
struct Settled {
  std::string result;
  bool done = false;
  std::string report;   // "" when written or unchanged
  int endingError = 0;  // a failure every further write would meet: ends the run
};

// Writes one entry's container unless an identical one is there or another
// file is to be kept. An obstacle at the name stops this entry only.
Settled settleEntry(const ExtractRequest& request, const image::Entry& entry, std::string_view file,
                    const std::string& name) {
  const std::string destination = inDirectory(request.directory, name);
  const dos::MadeUpResult r =
      dos::writeMadeUpFile(destination, containerFor(entry, file), request.force, request.imageName);
  switch (r.outcome) {
    // Both written and unchanged count as done, so running the same extraction twice gives status
    // 0 both times.
    case dos::MadeUpOutcome::written: return {name + notes(entry), true, {}, 0};
    case dos::MadeUpOutcome::unchanged: return {name + std::string(text::kUnchanged) + notes(entry), true, {}, 0};
    case dos::MadeUpOutcome::differs:
    // The obstacle concerns this name alone, so endingError stays 0 and the loop goes on to the
    // next entry.
    case dos::MadeUpOutcome::inTheWay: {
      const std::string why = madeUpObstacle(r, name);
      return {std::string(text::kNotWritten) + name + why, false,
              std::string(text::kNotWrittenReport) + madeUpReportPath(request.directory, name) + why, 0};
    }
    case dos::MadeUpOutcome::failed: break;
  }
  // Reached only for a failed write. The error is passed on as endingError only when further
  // writes would meet it too; otherwise the entry is reported and the run continues.
  const std::string words(dos::errorText(r.error));
  return {std::string(text::kNotWritten) + name + ": " + words, false,
          words + ": " + madeUpReportPath(request.directory, name), r.endsEveryWrite ? r.error : 0};
}

// The directory to write into: an existing one, or one made now (one level).
void settleDirectory(const std::string& directory) {
  if (directory.empty() || dos::isDirectoryPath(directory)) return;
  const int e = dos::makeDirectory(directory);
  // The directory may have appeared between the check above and the attempt to make it. Looking
  // again tells that case from a real denial, which falls through to the failure report.
  if (e == dos::accessDenied && dos::isDirectoryPath(directory)) return;  // made meanwhile
  if (e != dos::ok) dos::failureReport(e, dos::reportPath(directory));
}

}  // namespace

// What keeps a made-up name from being written, in words after the name.
std::string madeUpObstacle(const dos::MadeUpResult& r, std::string_view name) {
  // The order of the tests decides the wording. What kind of thing is in the way comes first, then
  // several matching spellings, then a single one spelled differently, and only then a difference
  // in content.
  switch (r.existing) {
    case dos::MadeUpKind::directory: return std::string(text::kIsDirectory);
    case dos::MadeUpKind::fifo: return std::string(text::kIsFifo);
    case dos::MadeUpKind::socket: return std::string(text::kIsSocket);
    case dos::MadeUpKind::device: return std::string(text::kIsDevice);
    case dos::MadeUpKind::symlink:
      // A link is named as such only when it is the sole match and has exactly this name;
      // otherwise the tests below name the spelling that was found.
      if (r.matches == 1 && r.existingName == name) return std::string(text::kIsSymlink);
      break;
    default: break;
  }
  if (r.matches > 1)
    return std::string(text::kSpellingsPrefix) + std::to_string(r.matches) + std::string(text::kSpellingsMiddle) +
           r.existingName + std::string(text::kSpellingsSuffix);
  // For example, writing GAME where only game exists names game as the twin.
  if (r.existingName != name) return std::string(text::kTwinPrefix) + r.existingName + std::string(text::kTwinSuffix);
  return std::string(text::kExistsAndDiffers);
}

// A made-up name in its directory for a report: the directory's full DOS
// path and the name as it is written (a lookup of the whole would give the
// alias of a case twin).
std::string madeUpReportPath(std::string_view directory, std::string_view name) {
  // The empty directory is looked up as "." so that the report can show a full path for it.
  std::string path = dos::reportPath(directory.empty() ? std::string_view(".") : directory);
  // A root such as "C:\" already ends in a backslash and gets no second one, while "C:\OUT" needs
  // it.
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + std::string(name);
}

ExtractRequest readExtractRequest(const dos::ScannedArguments& line, char* programName) {
  constexpr std::array<std::string_view, 2> kOwnOptions = {text::kAllEntriesOption, text::kForceOption};
  // This comes before the operands are counted, so an option of another form is named in the error
  // instead of being hidden by a general usage message.
  if (const std::string_view option = line.firstOptionOutside(kOwnOptions); !option.empty())
    refuseOptionOutOfPlace(option);
  ExtractRequest request;
  request.force = line.has(text::kForceOption);
  std::vector<std::string> operands = line.operands();
  // From here on there are one or two operands, so names[0] exists and names[1] is optional.
  if (operands.empty() || operands.size() > 2) dos::usageError(text::kProgramName, text::kAllEntriesUsage);
  std::vector<std::string> names;
  for (std::string& operand : operands) names.push_back(image::dosPathOfArgument(programName, operand.data()));
  request.imageName = names[0];
  if (names.size() > 1) request.directory = names[1];
  return request;
}

int extractAllEntries(const ExtractRequest& request) {
  // The whole image stays in memory until the loop ends, because fileBytes takes each entry's data
  // from it.
  const std::string bytes = image::loadImage(request.imageName);
  const image::Listing listing = image::readImage(bytes, image::extensionOf(request.imageName));
  if (listing.kind == image::Kind::none)
    throw dos::ProgramExit{1, std::string(text::kNotAnImage) + ": " + dos::reportPath(request.imageName)};
  // Tape entries can claim the same data repeatedly, so a small image could ask for a very large
  // output. The size is checked before anything is written.
  if (listing.kind == image::Kind::tape && image::asksTooMuch(listing, bytes.size()))
    throw dos::ProgramExit{1, std::string(text::kBlowUpPrefix) + std::to_string(image::outputBytes(listing)) +
                                  std::string(text::kBlowUpMiddle) + std::to_string(bytes.size()) +
                                  std::string(text::kBlowUpSuffix) + ": " + dos::reportPath(request.imageName)};
  // Done only after both refusals above, so that an image turned down there leaves no new
  // directory behind.
  settleDirectory(request.directory);
  if (image::slotsCutShort(listing)) printLine(slotsClaimedText(listing));
  // The names run parallel to the entries: names[i] belongs to entry i, also where entries before
  // it are not files and get no container.
  const std::vector<std::string> names = containerNames(listing.entries);
  bool allDone = true;
  int damaged = 0;
  for (std::size_t i = 0; i < listing.entries.size(); ++i) {
    const image::Entry& entry = listing.entries[i];
    if (!entry.isFile()) {
      printLine(entryShown(listing, entry, problemText(entry)));
      // A skipped entry is printed but does not spoil the exit status. With one file written, one
      // entry skipped and one damaged, damaged is 1 and the status is 1.
      if (!entry.isSkipped()) {
        allDone = false;
        ++damaged;
      }
      continue;
    }
    // One file's bytes at a time: entries may share their data many times over.
    const Settled settled = settleEntry(request, entry, image::fileBytes(bytes, listing, entry), names[i]);
    printLine(entryShown(listing, entry, settled.result));
    // The entry's line is already printed, so the user sees where the run stopped. Later entries
    // are not tried, and the closing lines and summary are left out.
    if (settled.endingError != 0) {
      console::flushStandardOutput();
      throw dos::ProgramExit{1, settled.report};
    }
    if (!settled.report.empty()) reportLine(settled.report);
    allDone = allDone && settled.done;
  }
  // Free slots are only mentioned; they change neither allDone nor the exit status.
  if (listing.freeSlots > 0)
    printLine(std::to_string(listing.freeSlots) +
              std::string(listing.freeSlots == 1 ? text::kFreeSlotSuffix : text::kFreeSlotsSuffix));
  // The problem is printed here among the results and once more below on standard error, there
  // with the image's path.
  if (listing.directoryProblem != image::DirectoryProblem::none) {
    printLine(directoryProblemText(listing));
    allDone = false;
  }
  // Exit status 1 always comes with a report on standard error.
  if (damaged > 0)
    reportLine(dos::reportPath(request.imageName) + ": " + std::to_string(damaged) +
               std::string(damaged == 1 ? text::kDamagedEntrySuffix : text::kDamagedEntriesSuffix));
  if (listing.directoryProblem != image::DirectoryProblem::none)
    reportLine(dos::reportPath(request.imageName) + ": " + directoryProblemText(listing));
  return allDone ? 0 : 1;
}

int allEntriesMain(const dos::ScannedArguments& line, char* programName) {
  return extractAllEntries(readExtractRequest(line, programName));
}

}  // namespace oxconv
