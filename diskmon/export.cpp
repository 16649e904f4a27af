// The BASIC listing export as the user starts it: the dialog of "E" and the
// command-line export, each writing what the walk produces.
#include "diskmon/export.h"

#include <array>

#include "common/container.h"
#include "diskmon/dialogs.h"
#include "diskmon/filetable.h"
#include "diskmon/monitor.h"
#include "diskmon/outside.h"
#include "diskmon/paths.h"
#include "diskmon/texts.h"
#include "diskmon/ui.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_made_up.h"
#include "platform/line/console_line.h"
#include "platform/program/program.h"

namespace diskmon {
namespace {

constexpr DialogFrame kNameDialog{{21, 9, 38, 7}, {38, 11, 18, 3}, 33, text::kExportTitle, 24, text::kExportLabel};
constexpr DialogFrame kProgressWindow{{25, 9, 30, 7},      {41, 11, 7, 3}, 31, text::kProgressTitle, 27,
                                      text::kProgressLabel};

void showProgress(console::Console& progress, std::uint16_t lineNumber) {
  console::setColours(progress.screen, console::colour::black, console::colour::lightGrey);
  console::setCursor(progress.screen, 12, 42);
  console::writeText(progress.screen, progressNumber(lineNumber));
  if (progress.terminal != nullptr) progress.terminal->show(progress.screen);
}

// The container, opened for reading without ever creating it; anything but a
// container ("C64" and the marker byte) is refused.
void openContainer(dos::File& container, std::string_view containerPath) {
  dos::checkPath(dos::open(container, containerPath, dos::OpenMode::readOnly), containerPath);
  std::array<unsigned char, container::kMarkerOffset + 1> magic{};
  dos::checkPath(dos::readAt(container, 1, magic.data(), magic.size()), containerPath);
  if (container.size() < static_cast<std::int64_t>(magic.size()) || !container::hasMagicAndMarker(magic.data()))
    throw dos::ProgramExit{1, std::string(text::kNotAContainer) + ": " + dos::reportPath(containerPath)};
}

// Ends the export when `listingPath` holds a container (a header starting
// with "C64", as the scan takes it, links followed: the file that would be
// replaced): a listing never takes a container's place. A file there that
// cannot be read could be one, so it is kept as well.
void refuseContainer(std::string_view listingPath) {
  dos::File existing;
  const int opened = dos::open(existing, listingPath, dos::OpenMode::readOnly);
  if (opened == dos::accessDenied) dos::failureReport(opened, dos::reportPath(listingPath));
  if (opened != dos::ok) return;  // nothing there, or the write names the failure
  std::array<unsigned char, container::kMarkerOffset> magic{};
  const bool read = dos::readAt(existing, 1, magic.data(), magic.size()) == dos::ok;
  const bool isContainer =
      read && existing.size() >= static_cast<std::int64_t>(magic.size()) && container::hasMagic(magic.data());
  dos::close(existing);
  if (isContainer)
    throw dos::ProgramExit{1, std::string(text::kListingOverContainer) + ": " + dos::reportPath(listingPath)};
}

// True when the entry's file is gone, another file has its name, or it no
// longer starts as a container since the scan: another program changed it.
bool changedSinceTheScan(Monitor& monitor, const FileEntry& entry) {
  dos::File container;
  const std::string path = entryPath(monitor, entry);
  const int opened = dos::open(container, path, dos::OpenMode::readOnly, dos::Listed::same);
  if (changedElsewhere(opened)) return true;
  if (opened != dos::ok) return false;  // the export names the failure
  std::array<unsigned char, container::kMarkerOffset> magic{};
  const bool read = dos::readAt(container, 1, magic.data(), magic.size()) == dos::ok;
  const bool isContainer =
      read && container.size() >= static_cast<std::int64_t>(magic.size()) && container::hasMagic(magic.data());
  dos::close(container);
  return !isContainer;
}

}  // namespace

void writeListingFile(const ListingTables& tables, std::string_view containerPath, std::string_view listingPath,
                      console::Console* progress, dos::Listed listed) {
  // The container must exist: opening it must never create it.
  dos::File container;
  dos::checkPath(dos::open(container, containerPath, dos::OpenMode::readOnly, listed), containerPath);
  // The listing is written as a new file that replaces the old one only
  // when complete: a failure or a signal on the way leaves the old listing
  // (or none) behind. A listing that is the container itself is refused,
  // since it would replace what is being read.
  refuseContainer(listingPath);
  dos::File listing;
  dos::checkPath(dos::createTemporary(listing, listingPath, containerPath), listingPath);
  ListingOutput output;
  output.write = [&listing](std::string_view bytes) {
    dos::check(dos::writeText(listing, bytes, false), listing.dosPath());
  };
  if (progress != nullptr)
    output.showLineNumber = [progress](std::uint16_t lineNumber) { showProgress(*progress, lineNumber); };
  exportContainerFile(tables, container, output);
  dos::checkPath(dos::close(container), containerPath);
  // Once more right before the listing takes the name: a container may have
  // been put there while the listing was written.
  try {
    refuseContainer(listingPath);
  } catch (const dos::ProgramExit&) {
    dos::discardTemporary(listing);
    throw;
  }
  dos::checkPath(dos::commitTemporary(listing), listingPath);
}

void writeListingText(std::string_view listingPath, std::string_view listing, std::string_view source) {
  refuseContainer(listingPath);
  dos::File file;
  dos::checkPath(dos::createTemporary(file, listingPath, source), listingPath);
  if (const int error = dos::writeText(file, listing, false)) {
    dos::discardTemporary(file);
    dos::checkPath(error, listingPath);
  }
  try {
    refuseContainer(listingPath);
  } catch (const dos::ProgramExit&) {
    dos::discardTemporary(file);
    throw;
  }
  dos::checkPath(dos::commitTemporary(file), listingPath);
}

void exportListing(Monitor& monitor) {
  const FileEntry* entry = currentEntry(monitor);
  if (entry == nullptr || isDirectory(*entry)) return;
  console::Screen& screen = monitor.console.screen;
  openDialog(screen, kNameDialog);
  const std::string name = editField(monitor.console, 39, 12, 53);
  drawMainScreen(monitor);
  if (name == text::kEscaped) return;
  if (changedSinceTheScan(monitor, *entry)) {
    reportChangedElsewhere(monitor, {shownDosName(*entry)});
    return;
  }
  openDialog(screen, kProgressWindow);
  // The container is the file the scan listed, or nothing is written.
  writeListingFile(monitor.tables, entryPath(monitor, *entry), joinPath(monitor.currentDirectory, name),
                   &monitor.console, dos::Listed::same);
  drawMainScreen(monitor);
}

std::string defaultListingName(std::string_view containerName) {
  const std::size_t nameStart = containerName.find_last_of("\\/:") + 1;  // npos + 1 == 0
  const std::size_t dot = containerName.rfind('.');
  const std::size_t stem = dot == std::string_view::npos || dot < nameStart ? containerName.size() : dot;
  // A name typed in lower case gets its extension in lower case.
  const std::string_view name = containerName.substr(nameStart, stem - nameStart);
  const bool lower = name.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string_view::npos &&
                     name.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string_view::npos;
  std::string listing(containerName.substr(0, stem));
  for (char c : text::kListingExtension)
    listing += lower && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return listing;
}

void exportToFile(const ListingTables& tables, std::string_view containerPath, std::string_view listingPath) {
  dos::File container;
  openContainer(container, containerPath);
  if (listingPath == text::kStandardOutputName) {
    ListingOutput output;
    output.write = [](std::string_view bytes) { console::writeStandardOutput(bytes); };
    exportContainerFile(tables, container, output);
    console::flushStandardOutput();
    dos::checkPath(dos::close(container), containerPath);
  } else {
    dos::checkPath(dos::close(container), containerPath);
    writeListingFile(tables, containerPath, listingPath, nullptr);
  }
}

void exportToMadeUpName(const ListingTables& tables, std::string_view containerPath, std::string_view listingPath,
                        bool force) {
  dos::File container;
  openContainer(container, containerPath);
  std::string listing;
  ListingOutput output;
  output.write = [&listing](std::string_view bytes) { listing += bytes; };
  exportContainerFile(tables, container, output);
  dos::checkPath(dos::close(container), containerPath);
  refuseContainer(listingPath);
  const dos::MadeUpResult result = dos::writeMadeUpFile(listingPath, listing, force, containerPath);
  switch (result.outcome) {
    case dos::MadeUpOutcome::written:
    case dos::MadeUpOutcome::unchanged: return;
    case dos::MadeUpOutcome::differs:
      throw dos::ProgramExit{
          1, std::string(text::kNotWritten) + dos::reportPath(listingPath) + std::string(text::kListingDiffers)};
    case dos::MadeUpOutcome::inTheWay:
      throw dos::ProgramExit{
          1, std::string(text::kNotWritten) + dos::reportPath(listingPath) + std::string(text::kListingInTheWay)};
    case dos::MadeUpOutcome::failed: break;
  }
  dos::failureReport(result.error, dos::reportPath(listingPath));
}

}  // namespace diskmon
