// The entry dialogs. Rename and file type rewrite one header field of the
// container in place; every other byte of the file stays as it was.
#include "diskmon/dialogs.h"

#include <string>

#include "common/container.h"
#include "diskmon/filetable.h"
#include "diskmon/image_edit.h"
#include "diskmon/monitor.h"
#include "diskmon/notice.h"
#include "diskmon/outside.h"
#include "diskmon/place.h"
#include "diskmon/texts.h"
#include "diskmon/ui.h"
#include "platform/dos/dos.h"
#include "platform/program/program.h"

namespace diskmon {
namespace {

constexpr DialogFrame kRenameFrame{{24, 9, 32, 7}, {36, 11, 18, 3}, 37, text::kRenameTitle, 26, text::kRenameLabel};
constexpr DialogFrame kFileTypeFrame{{24, 9, 32, 7},      {42, 11, 5, 3}, 36, text::kFileTypeTitle, 31,
                                     text::kFileTypeLabel};
constexpr DialogFrame kDosNameFrame{{24, 9, 34, 8}, {41, 11, 15, 3}, 34, text::kDosNameTitle, 26, text::kDosNameLabel};

// Types the dialog offers: DEL, SEQ, PRG, USR, REL, and round again; inside
// an image REL is left out (its side sectors are no type byte's matter).
constexpr int kChoosableTypes = 5;
constexpr int kImageChoosableTypes = 4;

// The entry a dialog may act on: a container, not a directory.
FileEntry* dialogEntry(Monitor& monitor) {
  FileEntry* entry = currentEntry(monitor);
  if (entry == nullptr || isDirectory(*entry)) return nullptr;
  return entry;
}

void writeAt(console::Screen& screen, int row, int column, std::string_view text) {
  console::setCursor(screen, row, column);
  console::writeText(screen, text);
}

void closeDialog(Monitor& monitor) {
  console::setColours(monitor.console.screen, console::colour::white, console::colour::black);
  drawMainScreen(monitor);
}

std::string_view trimSpaces(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Writes bytes at an offset of the entry's file. The file must still be the
// container the scan listed: one removed or replaced since, or one that no
// longer starts as a container (truncated, rewritten in place), is left as
// it is, never created anew, and no other file is written (false). A
// read-only file opens for reading only, so the write fails, the program
// ends with the report and the file keeps its old bytes.
bool rewriteField(const Monitor& monitor, const FileEntry& entry, int offset, const unsigned char* bytes,
                  std::size_t count) {
  const std::string path = entryPath(monitor, entry);
  dos::File file;
  const int opened = dos::open(file, path, dos::OpenMode::existing, dos::Listed::same);
  if (changedElsewhere(opened)) return false;
  dos::checkPath(opened, path);
  // Looked at through the descriptor that is written next.
  unsigned char magic[3] = {};
  dos::checkPath(dos::readAt(file, container::kMagicOffset + 1, magic, sizeof magic), path);
  if (!container::hasMagic(magic)) return false;
  dos::checkPath(dos::writeAt(file, offset + 1, bytes, count), path);
  dos::checkPath(dos::close(file), path);
  return true;
}

}  // namespace

void openDialog(console::Screen& screen, const DialogFrame& frame) {
  console::setColours(screen, console::colour::black, console::colour::lightGrey);
  drawShadowedBox(screen, frame.outer[0], frame.outer[1], frame.outer[2], frame.outer[3]);
  console::setColours(screen, console::colour::black, console::colour::lightGrey);
  drawBox(screen, frame.inner[0], frame.inner[1], frame.inner[2], frame.inner[3]);
  console::setColours(screen, console::colour::black, console::colour::lightGrey);
  writeAt(screen, 9, frame.titleColumn, frame.title);
  writeAt(screen, 12, frame.labelColumn, frame.label);
}

void renameEntry(Monitor& monitor) {
  FileEntry* entry = dialogEntry(monitor);
  if (entry == nullptr) return;
  openDialog(monitor.console.screen, kRenameFrame);
  const std::string typed = editField(monitor.console, 37, 12, 53);
  closeDialog(monitor);
  if (typed == text::kEscaped) return;
  if (currentPlace(monitor) == PlaceKind::image) {
    renameInImage(monitor, *entry, trimSpaces(typed));
    return;
  }
  const auto name = container::nameField(trimSpaces(typed));
  if (!rewriteField(monitor, *entry, container::kNameOffset, name.data(), name.size())) {
    reportChangedElsewhere(monitor, {shownDosName(*entry)});
    return;
  }
  entry->name = name;
}

void changeFileType(Monitor& monitor) {
  FileEntry* entry = dialogEntry(monitor);
  if (entry == nullptr) return;
  const bool inImage = currentPlace(monitor) == PlaceKind::image;
  if (inImage && (entry->flags & container::kTypeMask) == container::typeRel) {
    showNotice(monitor, text::kNoticeTitle, {std::string(text::kRelKeepsType)});
    return;
  }
  const int choosable = inImage ? kImageChoosableTypes : kChoosableTypes;
  console::Screen& screen = monitor.console.screen;
  openDialog(screen, kFileTypeFrame);
  // Starts one before the present type, so the first step shows it.
  int type = (entry->flags & container::kTypeMask) % choosable - 1;
  std::string key;
  for (;;) {
    if (key == "CR") break;
    if (key == "ESC") {
      drawMainScreen(monitor);
      return;
    }
    type = (type + 1) % choosable;
    writeAt(screen, 12, 43, container::kTypeNames[static_cast<std::size_t>(type)]);
    key = readKeyName(monitor.console);
  }
  if (inImage) {
    // The closed and locked bits stay as the entry has them.
    closeDialog(monitor);
    retypeInImage(monitor, *entry, static_cast<unsigned char>((entry->flags & 0xC0) | type));
    return;
  }
  // The chosen type, closed; the locked bit goes with the old byte.
  const unsigned char typeByte = static_cast<unsigned char>(type | container::kClosedBit);
  if (!rewriteField(monitor, *entry, container::kTypeOffset, &typeByte, 1)) {
    closeDialog(monitor);
    reportChangedElsewhere(monitor, {shownDosName(*entry)});
    return;
  }
  entry->flags = typeByte;
  closeDialog(monitor);
}

void drawOkButton(console::Screen& screen) {
  console::setColours(screen, console::colour::white, console::colour::lightGrey);
  console::writeText(screen, text::kOkLeft);
  console::setColours(screen, console::colour::black, console::colour::lightGrey);
  console::writeText(screen, text::kOk);
  console::setColours(screen, console::colour::white, console::colour::lightGrey);
  console::writeText(screen, text::kOkRight);
}

void showDosName(Monitor& monitor) {
  const FileEntry* entry = dialogEntry(monitor);
  if (entry == nullptr) return;
  console::Screen& screen = monitor.console.screen;
  openDialog(screen, kDosNameFrame);
  writeAt(screen, 12, 42,
          std::string_view(reinterpret_cast<const char*>(entry->dosName.data()), entry->dosName.size()));
  console::setCursor(screen, 15, 37);
  drawOkButton(screen);
  // The whole key, both bytes of an extended one, so none is left behind.
  console::waitKey(monitor.console);
  closeDialog(monitor);
}

}  // namespace diskmon
