/*
 * Carries out the commands that depend on whether the current entry is in a host directory or in
 * an open disk or tape image. Each command takes the entry under the cursor, or for copying the
 * tagged ones, and branches on its place and kind: host entries go to the DOS-side handlers, image
 * entries are looked up in the listing kept in monitor.image. File data are cut from the image
 * bytes held in memory, so the details, the copies and the listings all show the image as it was
 * last read. An empty table or an entry with no counterpart in the listing ends a command without
 * a message.
 */
#include "diskmon/image_commands.h"

#include <cstdio>
#include <vector>

#include "common/container.h"
#include "common/image_containers.h"
#include "diskmon/commands.h"
#include "diskmon/dialogs.h"
#include "diskmon/export.h"
#include "diskmon/export_walk.h"
#include "diskmon/filetable.h"
#include "diskmon/image_edit.h"
#include "diskmon/monitor.h"
#include "diskmon/notice.h"
#include "diskmon/paths.h"
#include "diskmon/texts.h"
#include "diskmon/ui.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_made_up.h"
#include "platform/program/program.h"

namespace diskmon {

namespace {

// The container export's name dialog, for the listing of a file that is no container on disk.
constexpr DialogFrame kListingNameDialog{{21, 9, 38, 7},    {38, 11, 18, 3}, 33, text::kExportTitle, 24,
                                         text::kExportLabel};

// The note fills columns 2 to 79 of its row.
constexpr int kNoteRow = 25;
constexpr int kNoteColumn = 2;
constexpr std::size_t kNoteWidth = 78;

// The mask keeps the low 16 bits, so the result has exactly four digits and fits the buffer with
// its terminator.
std::string hex4(unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04X", value & 0xFFFFu);
  return buffer;
}

std::string yesNo(bool value) { return std::string(value ? text::kYes : text::kNo); }

void writeAt(console::Screen& screen, int row, int column, std::string_view text) {
  console::setCursor(screen, row, column);
  console::writeText(screen, text);
}

// Builds the lines of the details box. The position line depends on the image kind: a disk file is
// found by track and sector, any other by the offset of its data.
std::vector<std::string> detailLines(const Monitor& monitor, const image::Entry& entry) {
  std::vector<std::string> lines;
  if (monitor.image.listing.kind == image::Kind::disk) {
    lines.push_back(std::string(text::kFirstSector) + std::to_string(entry.firstTrack) + "/" +
                    std::to_string(entry.firstSector));
  } else {
    lines.push_back(std::string(text::kDataOffset) + std::to_string(entry.dataOffset));
  }
  lines.push_back(std::string(text::kBlocks) + std::to_string(entry.blocks));
  const std::string file = image::fileBytes(monitor.image.bytes, monitor.image.listing, entry);
  // Only a program loads at an address; other files begin with data.
  const bool loads = (entry.typeByte & container::kTypeMask) == container::typePrg;
  // Both address bytes must be there before they are read; a shorter program gets the same line as
  // a file that has no address.
  if (loads && file.size() >= 2) {
    // The low byte comes first: 01 08 at the start of the file shows as 0801.
    lines.push_back(std::string(text::kLoadAddress) +
                    hex4(static_cast<unsigned char>(file[0]) | static_cast<unsigned char>(file[1]) << 8));
  } else {
    lines.emplace_back(text::kNoLoadAddress);
  }
  lines.push_back(std::string(text::kClosed) + yesNo(entry.typeByte & container::kClosedBit));
  lines.push_back(std::string(text::kLocked) + yesNo(entry.typeByte & container::kLockedBit));
  if ((entry.typeByte & container::kTypeMask) == container::typeRel)
    lines.push_back(std::string(text::kRecordLength) + std::to_string(entry.recordLength));
  return lines;
}

// The files "C" takes: the tagged ones, else the current one.
std::vector<const image::Entry*> chosenFiles(const Monitor& monitor, std::vector<std::size_t>& slots) {
  // `chosen` and `slots` grow together, so slots[i] is the listing index of chosen[i]; copyOut
  // needs it to find the file's name.
  std::vector<const image::Entry*> chosen;
  for (const FileEntry& entry : monitor.table.entries) {
    if (entry.tag != 'X') continue;
    if (const image::Entry* found = imageEntry(monitor, entry)) {
      chosen.push_back(found);
      slots.push_back(static_cast<std::size_t>(entry.slot));
    }
  }
  // Tags on rows without an image entry do not count, so the current entry is still taken when
  // only such rows are tagged.
  if (!chosen.empty()) return chosen;
  if (const FileEntry* current = currentEntry(monitor)) {
    if (const image::Entry* found = imageEntry(monitor, *current)) {
      chosen.push_back(found);
      slots.push_back(static_cast<std::size_t>(current->slot));
    }
  }
  return chosen;
}

}  // namespace

bool mayRun(Monitor& monitor, Action action) {
  switch (allowance(monitor, currentEntry(monitor), action)) {
    case Allowance::allowed: return true;
    case Allowance::nothing: return false;
    case Allowance::readOnly: showNotice(monitor, text::kNoticeTitle, {std::string(text::kReadOnly)}); return false;
    case Allowance::openImage: showNotice(monitor, text::kNoticeTitle, {std::string(text::kOpenImage)}); return false;
  }
  // Reached only for a value that none of the cases names; it counts as a refusal.
  return false;
}

void enterEntry(Monitor& monitor) {
  const FileEntry* entry = currentEntry(monitor);
  if (entry == nullptr) return;
  // The kind is tested before the place, since an image lying in a host directory has to be
  // opened, not entered as a directory.
  if (entry->kind == EntryKind::image) {
    if (!openImage(monitor, *entry)) {
      showNotice(monitor, text::kNoticeTitle, {std::string(text::kUnreadableImage)});
      return;
    }
    drawMainScreen(monitor);
    return;
  }
  // Inside an image only the directory row reacts, by leaving the image; Enter on a file there
  // does nothing.
  if (entry->place == PlaceKind::image) {
    if (entry->kind == EntryKind::directory) {
      leaveImage(monitor);
      drawMainScreen(monitor);
    }
    return;
  }
  enterDirectory(monitor);
}

void showEntry(Monitor& monitor) {
  const FileEntry* entry = currentEntry(monitor);
  if (entry == nullptr) return;
  if (entry->place != PlaceKind::image) {
    showDosName(monitor);
    return;
  }
  const image::Entry* found = imageEntry(monitor, *entry);
  if (found == nullptr) return;
  showNotice(monitor, text::kDetailsTitle, detailLines(monitor, *found));
}

void copyOut(Monitor& monitor) {
  // Outside an image the same key copies the other way, from the host directory into an image.
  if (currentPlace(monitor) != PlaceKind::image) {
    copyIntoImage(monitor);
    return;
  }
  std::vector<std::size_t> slots;
  const std::vector<const image::Entry*> chosen = chosenFiles(monitor, slots);
  if (chosen.empty()) return;
  // Names are made from the whole listing, not just the chosen files, so they can be indexed by
  // slot and do not change with what is tagged.
  const std::vector<std::string> names = image::containerNames(monitor.image.listing.entries);
  const std::string imagePath = joinPath(monitor.currentDirectory, monitor.image.dosName);
  int written = 0;
  int unchanged = 0;
  int kept = 0;
  int damaged = 0;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const image::Entry& entry = *chosen[i];
    const std::string file = image::fileBytes(monitor.image.bytes, monitor.image.listing, entry);
    // An entry that is no file, or has fewer than two bytes of data, is counted and passed over;
    // the rest are still copied.
    if (!entry.isFile() || file.size() < 2) {
      ++damaged;
      continue;
    }
    const std::string& name = names[slots[i]];
    const std::string path = joinPath(monitor.currentDirectory, name);
    const std::string bytes = image::containerFor(entry, file);
    // The names are made up, as --all-entries makes them: whatever is at one
    // (a case twin, a link, a directory) is looked at, never followed, and
    // replaced only when the user says so.
    dos::MadeUpResult result = dos::writeMadeUpFile(path, bytes, false, imagePath);
    // The first attempt passes false and so replaces nothing. Only a yes repeats it with true;
    // after a no the outcome is still `differs`, which the switch counts as kept.
    if (result.outcome == dos::MadeUpOutcome::differs &&
        askYesNo(monitor, text::kCopyTitle,
                 std::string(text::kReplacePrefix) + name + std::string(text::kReplaceSuffix)))
      result = dos::writeMadeUpFile(path, bytes, true, imagePath);
    // Uses the outcome of the last attempt. With three files, one new, one identical and one
    // declined, the counts are written 1, unchanged 1 and kept 1.
    switch (result.outcome) {
      case dos::MadeUpOutcome::written: ++written; break;
      case dos::MadeUpOutcome::unchanged: ++unchanged; break;
      case dos::MadeUpOutcome::differs:
      case dos::MadeUpOutcome::inTheWay: ++kept; break;
      case dos::MadeUpOutcome::failed: dos::checkPath(result.error, path); break;
    }
  }
  // These two counts are shown even when zero; the kept and not written lines appear only when
  // there is something to report.
  std::vector<std::string> lines = {std::string(text::kCopied) + std::to_string(written),
                                    std::string(text::kUnchangedCount) + std::to_string(unchanged)};
  if (kept > 0) lines.push_back(std::string(text::kKeptCount) + std::to_string(kept));
  if (damaged > 0) lines.push_back(std::string(text::kNotWrittenCount) + std::to_string(damaged));
  showNotice(monitor, text::kCopyTitle, lines);
}

void exportEntry(Monitor& monitor) {
  const FileEntry* entry = currentEntry(monitor);
  if (entry == nullptr) return;
  // A PC64 file in a host directory stays here, because its program has to be taken out of it
  // first, as for a file of an image.
  if (entry->place != PlaceKind::image && !isPc64File(*entry)) {
    exportListing(monitor);
    return;
  }
  const std::string container = entryContainer(monitor, *entry);
  if (container.empty()) return;
  // The listing is given the path of the file the program came from, which for an entry of an
  // image is the image itself.
  const std::string source = currentPlace(monitor) == PlaceKind::image
                                 ? joinPath(monitor.currentDirectory, monitor.image.dosName)
                                 : entryPath(monitor, *entry);
  openDialog(monitor.console.screen, kListingNameDialog);
  const std::string name = editField(monitor.console, 39, 12, 53);
  // Redrawn before the answer is tested, so the dialog disappears after Escape as well.
  drawMainScreen(monitor);
  if (name == text::kEscaped) return;
  // The span only views the bytes of `container`, which must stay alive and unchanged during the
  // call.
  const std::string listing = exportProgram(
      monitor.tables, std::span(reinterpret_cast<const unsigned char*>(container.data()), container.size()));
  writeListingText(joinPath(monitor.currentDirectory, name), listing, source);
}

void drawPlaceRows(Monitor& monitor) {
  if (currentPlace(monitor) != PlaceKind::image) return;
  console::Screen& screen = monitor.console.screen;
  console::setColours(screen, console::colour::yellow, console::colour::blue);
  // Blanks columns 2 to 79 first, so that no remains of a longer text show behind the menu line.
  writeAt(screen, 23, 2, std::string(78, ' '));
  writeAt(screen, 23, 2, text::kMenuImage);
  writeAt(screen, 24, 2, text::kMenuImageControl);
  console::setColours(screen, console::colour::white, console::colour::blue);
  // A note of up to 78 bytes is shown whole. With a mark of 3 bytes, a note of 90 would keep its
  // first 75, and the mark would fill the row to 78.
  std::string note = placeNote(monitor);
  // The row ends the screen: a longer note shows its start and a mark that it goes on.
  if (note.size() > kNoteWidth)
    note = note.substr(0, kNoteWidth - text::kNoteGoesOn.size()) + std::string(text::kNoteGoesOn);
  writeAt(screen, kNoteRow, kNoteColumn, note);
}

}  // namespace diskmon
