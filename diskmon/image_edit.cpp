#include "diskmon/image_edit.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "common/container.h"
#include "common/image_load.h"
#include "common/image_write.h"
#include "diskmon/dialogs.h"
#include "diskmon/filetable.h"
#include "diskmon/monitor.h"
#include "diskmon/notice.h"
#include "diskmon/outside.h"
#include "diskmon/paths.h"
#include "diskmon/place.h"
#include "diskmon/texts.h"
#include "diskmon/ui.h"
#include "platform/dos/dos.h"
#include "platform/program/program.h"

namespace diskmon {

namespace {

namespace write = image::write;

// A change to the image's bytes; false when there was nothing to change.
using Change = std::function<bool(std::string& bytes, const write::Form& form)>;

std::string imagePath(const Monitor& monitor) { return joinPath(monitor.currentDirectory, monitor.image.dosName); }

std::string bamText(const write::BamCheck& check) {
  return std::string(text::kBamDisagrees) + std::string(text::kTrackWord) + std::to_string(check.track) +
         std::string(text::kSectorWord) + std::to_string(check.sector);
}

// Whether the image's file is still the one listed, holding the bytes the list shows.
bool stillAsListed(const Monitor& monitor) {
  const std::string path = imagePath(monitor);
  dos::File file;
  const int opened = dos::open(file, path, dos::OpenMode::readOnly, dos::Listed::same);
  if (changedElsewhere(opened)) return false;
  dos::checkPath(opened, path);
  bool same = file.size() == static_cast<std::int64_t>(monitor.image.bytes.size());
  if (same && !monitor.image.bytes.empty()) {
    std::string now(monitor.image.bytes.size(), '\0');
    dos::checkPath(dos::readAt(file, 1, reinterpret_cast<unsigned char*>(now.data()), now.size()), path);
    same = now == monitor.image.bytes;
  }
  dos::close(file);
  return same;
}

// Reads the image afresh through a search of its name, so that the next
// change is checked against the file read now (the program's own rewrite
// is a new file); false when it is gone or no longer an image.
bool readImageAgain(Monitor& monitor) {
  const std::string path = imagePath(monitor);
  dos::TransferArea area;
  if (dos::findFirst(area, path, dos::attrReadOnly | dos::attrHidden | dos::attrSystem) != dos::ok) return false;
  if (area.size() > image::kLargestImage) return false;
  std::string bytes(area.size(), '\0');
  if (dos::readFound(area, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), dos::Listed::same) != dos::ok)
    return false;
  image::Listing listing = image::readImage(bytes, image::extensionOf(monitor.image.dosName));
  if (imageFormat(listing).empty()) return false;
  monitor.image.readOnly = (area.attribute() & dos::attrReadOnly) != 0;
  monitor.image.bytes = std::move(bytes);
  monitor.image.listing = std::move(listing);
  return true;
}

// What tells a file of the image from the others across the program's own
// changes: a disk entry stays where it is, a tape entry's data stay (its
// slot may move up).
std::size_t fileKey(const image::Listing& listing, const image::Entry& entry) {
  return listing.kind == image::Kind::tape ? entry.dataOffset : entry.entryOffset;
}

std::set<std::size_t> taggedFiles(const Monitor& monitor) {
  std::set<std::size_t> tagged;
  for (const FileEntry& entry : monitor.table.entries)
    if (const image::Entry* found = imageEntry(monitor, entry); found != nullptr && entry.tag == 'X')
      tagged.insert(fileKey(monitor.image.listing, *found));
  return tagged;
}

// The list from the image's listing again: the cursor keeps its place and
// the `tagged` files still there keep their tags.
void relist(Monitor& monitor, const std::set<std::size_t>& tagged = {}) {
  listPlace(monitor);
  for (FileEntry& entry : monitor.table.entries)
    if (const image::Entry* found = imageEntry(monitor, entry);
        found != nullptr && tagged.contains(fileKey(monitor.image.listing, *found)))
      entry.tag = 'X';
  const std::int32_t count = entryCount(monitor.table);
  if (monitor.view.currentIndex > count) {
    monitor.view.cursorLine =
        static_cast<std::int16_t>(std::max(1, monitor.view.cursorLine - (monitor.view.currentIndex - count)));
    monitor.view.currentIndex = count;
  }
}

// The box for an image another program changed, then the image read again
// (or, when it is no image any more, the host directory), with no tags:
// what they stood for may be gone.
void reportImageChanged(Monitor& monitor) {
  showChangedBox(monitor, {monitor.image.dosName});
  if (readImageAgain(monitor)) {
    relist(monitor);
  } else {
    leaveImage(monitor);
  }
  drawMainScreen(monitor);
}

void writeWhole(const std::string& path, const std::string& bytes) {
  dos::File file;
  dos::checkPath(dos::createTemporary(file, path, ""), path);
  if (const int e = dos::writeAt(file, 1, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())) {
    dos::discardTemporary(file);
    dos::checkPath(e, path);
  }
  dos::checkPath(dos::commitTemporary(file), path);
}

// The change made to the image as the list shows it and written whole, or
// a box saying why not. A failing write ends the program with its report;
// the image is then as it was.
void rewriteImage(Monitor& monitor, const Change& change) {
  const std::optional<write::Form> form = write::formOf(monitor.image.bytes);
  if (!form) {
    showNotice(monitor, text::kNoticeTitle, {std::string(text::kNotWritableImage), std::string(text::kNothingChanged)});
    return;
  }
  if (const write::BamCheck check = write::checkBam(monitor.image.bytes, *form); check.fault != write::BamFault::none) {
    showNotice(monitor, text::kNoticeTitle, {bamText(check), std::string(text::kNothingChanged)});
    return;
  }
  if (!stillAsListed(monitor)) {
    reportImageChanged(monitor);
    return;
  }
  std::string bytes = monitor.image.bytes;
  if (!change(bytes, *form)) return;
  const std::set<std::size_t> tagged = taggedFiles(monitor);
  writeWhole(imagePath(monitor), bytes);
  if (!readImageAgain(monitor)) {
    // Written, but gone again at once: what is there now is not ours to show.
    leaveImage(monitor);
    drawMainScreen(monitor);
    return;
  }
  relist(monitor, tagged);
  drawMainScreen(monitor);
}

const image::Entry* fileOf(const Monitor& monitor, const FileEntry& entry) { return imageEntry(monitor, entry); }

bool isLocked(const image::Entry& entry) { return (entry.typeByte & container::kLockedBit) != 0; }

}  // namespace

namespace {

constexpr DialogFrame kImageNameDialog{{21, 9, 38, 7},       {38, 11, 18, 3}, 33, text::kIntoImageTitle, 25,
                                       text::kIntoImageLabel};
constexpr std::size_t kRefusalsShown = 4;

std::string upperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::string withoutExtension(std::string_view dosName) {
  const auto dot = dosName.rfind('.');
  return std::string(dot == std::string_view::npos ? dosName : dosName.substr(0, dot));
}

std::optional<write::Format> formatFor(std::string_view extension) {
  const std::string upper = upperAscii(extension);
  if (upper == "D64") return write::Format::d64;
  if (upper == "D71") return write::Format::d71;
  if (upper == "D81") return write::Format::d81;
  if (upper == "T64") return write::Format::t64;
  return {};
}

// The file an entry's bytes make on an image, or why it cannot go there ("").
std::string intoFile(std::string_view bytes, std::string_view dosName, write::File& file) {
  const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() >= static_cast<std::size_t>(container::kDataOffset) && container::hasMagicAndMarker(raw)) {
    const unsigned char type = raw[container::kTypeOffset];
    if ((type & container::kTypeMask) == container::typeRel) return std::string(text::kRelRefused);
    if ((type & container::kTypeMask) > container::typeRel) return std::string(text::kTypeRefused);
    file.name = write::nameOfContainerField(bytes.substr(container::kNameOffset, container::kNameSize));
    if (file.name == write::paddedName("")) file.name = write::paddedName(upperAscii(withoutExtension(dosName)));
    file.typeByte = type;
    file.bytes = write::programOfContainer(bytes);
    return {};
  }
  file.name = write::paddedName(upperAscii(withoutExtension(dosName)));
  file.typeByte = image::kPrgClosed;
  file.bytes = std::string(bytes);
  return {};
}

std::string addRefusal(write::AddFault fault) {
  switch (fault) {
    case write::AddFault::diskFull: return std::string(text::kDiskFull);
    case write::AddFault::directoryFull: return std::string(text::kDirectoryFull);
    case write::AddFault::tooLarge: return std::string(text::kTapeTooLarge);
    case write::AddFault::tooShort: return std::string(text::kTooShortFile);
    case write::AddFault::none: break;
  }
  return {};
}

// The entries "C" takes in a host directory: the tagged files, else the current one.
std::vector<const FileEntry*> chosenHostFiles(const Monitor& monitor) {
  std::vector<const FileEntry*> chosen;
  for (const FileEntry& entry : monitor.table.entries)
    if (entry.tag == 'X' && entry.kind == EntryKind::file) chosen.push_back(&entry);
  if (chosen.empty())
    if (const FileEntry* current = currentEntry(monitor); current != nullptr && current->kind == EntryKind::file)
      chosen.push_back(current);
  return chosen;
}

}  // namespace

void copyIntoImage(Monitor& monitor) {
  const std::vector<const FileEntry*> chosen = chosenHostFiles(monitor);
  if (chosen.empty()) return;
  openDialog(monitor.console.screen, kImageNameDialog);
  const std::string name = editField(monitor.console, 39, 12, 53);
  drawMainScreen(monitor);
  if (name == text::kEscaped || name.empty()) return;
  const std::string path = joinPath(monitor.currentDirectory, name);
  std::string bytes;
  std::optional<write::Form> form;
  dos::File existing;
  const int opened = dos::open(existing, path, dos::OpenMode::readOnly);
  if (opened == dos::ok) {
    dos::close(existing);
    if (!loadHostFile(path, bytes) || !(form = write::formOf(bytes))) {
      showNotice(monitor, text::kNoticeTitle,
                 {std::string(text::kNotWritableImage), std::string(text::kNothingChanged)});
      return;
    }
    if (const write::BamCheck check = write::checkBam(bytes, *form); check.fault != write::BamFault::none) {
      showNotice(monitor, text::kNoticeTitle, {bamText(check), std::string(text::kNothingChanged)});
      return;
    }
  } else if (opened == dos::fileNotFound) {
    const std::optional<write::Format> format = formatFor(image::extensionOf(name));
    if (!format) {
      showNotice(monitor, text::kNoticeTitle, {std::string(text::kNoImageKind)});
      return;
    }
    const std::string title = name.substr(name.find_last_of('\\') + 1);
    bytes = write::formatImage(*format, upperAscii(withoutExtension(title)), "00");
    form = write::formOf(bytes);
  } else {
    // A directory or a file that cannot be read under the name.
    showNotice(monitor, text::kNoticeTitle, {std::string(text::kNotWritableImage), std::string(text::kNothingChanged)});
    return;
  }
  std::vector<std::string> refusals;
  for (const FileEntry* entry : chosen) {
    const std::string dosName = shownDosName(*entry);
    std::string source;
    write::File file;
    // A PC64 file goes in as the file it holds.
    const bool read = isPc64File(*entry) ? !(source = entryContainer(monitor, *entry)).empty()
                                         : loadHostFile(entryPath(monitor, *entry), source);
    std::string why = read ? intoFile(source, dosName, file) : std::string(text::kUnreadableFile);
    if (why.empty() && write::findFile(bytes, *form, file.name)) why = text::kNameOnImage;
    if (why.empty()) why = addRefusal(write::addFile(bytes, *form, file));
    if (!why.empty()) refusals.push_back(dosName + why);
  }
  if (!refusals.empty()) {
    std::vector<std::string> lines{std::to_string(refusals.size()) + std::string(text::kRefusedCount)};
    for (std::size_t i = 0; i < refusals.size() && i < kRefusalsShown; ++i) lines.push_back(refusals[i]);
    showNotice(monitor, text::kIntoImageTitle, lines);
    return;
  }
  writeWhole(path, bytes);
  const std::int32_t current = monitor.view.currentIndex;
  const std::int16_t line = monitor.view.cursorLine;
  listPlace(monitor);
  monitor.view.currentIndex = std::min(current, entryCount(monitor.table));
  monitor.view.cursorLine = line;
  showNotice(monitor, text::kIntoImageTitle, {std::to_string(chosen.size()) + std::string(text::kWrittenInto) + name});
}

bool imageIsReadOnly(const Monitor& monitor) { return monitor.image.readOnly; }

void scratchCurrentInImage(Monitor& monitor) {
  const FileEntry* current = currentEntry(monitor);
  if (current == nullptr) return;
  const image::Entry* found = fileOf(monitor, *current);
  if (found == nullptr) return;
  if (isLocked(*found)) {
    showNotice(monitor, text::kNoticeTitle, {std::string(text::kLockedEntry)});
    return;
  }
  const std::size_t offset = found->entryOffset;
  rewriteImage(monitor, [offset](std::string& bytes, const write::Form& form) {
    return write::scratchEntry(bytes, form, offset);
  });
}

void scratchTaggedInImage(Monitor& monitor) {
  std::vector<std::size_t> offsets;
  int locked = 0;
  for (const FileEntry& entry : monitor.table.entries) {
    if (entry.tag != 'X') continue;
    const image::Entry* found = fileOf(monitor, entry);
    if (found == nullptr) continue;
    if (isLocked(*found)) {
      ++locked;
    } else {
      offsets.push_back(found->entryOffset);
    }
  }
  if (!offsets.empty()) {
    rewriteImage(monitor, [&offsets](std::string& bytes, const write::Form& form) {
      bool any = false;
      for (const std::size_t offset : offsets) any = write::scratchEntry(bytes, form, offset) || any;
      return any;
    });
  }
  if (locked > 0) showNotice(monitor, text::kNoticeTitle, {std::string(text::kLockedKept) + std::to_string(locked)});
}

void renameInImage(Monitor& monitor, const FileEntry& entry, std::string_view typed) {
  const image::Entry* found = fileOf(monitor, entry);
  if (found == nullptr) return;
  const auto field = container::nameField(typed);
  const std::string name =
      write::nameOfContainerField(std::string_view(reinterpret_cast<const char*>(field.data()), field.size()));
  // As the drive answers FILE EXISTS: two files of one name could not be told apart.
  for (const image::Entry& other : monitor.image.listing.entries) {
    if (&other != found && !other.isSkipped() && write::paddedName(other.name) == name) {
      showNotice(monitor, text::kNoticeTitle, {std::string(text::kNameTaken)});
      return;
    }
  }
  const std::size_t offset = found->entryOffset;
  rewriteImage(monitor, [offset, &name](std::string& bytes, const write::Form& form) {
    return write::renameEntry(bytes, form, offset, name);
  });
}

void retypeInImage(Monitor& monitor, const FileEntry& entry, unsigned char typeByte) {
  const image::Entry* found = fileOf(monitor, entry);
  if (found == nullptr) return;
  const std::size_t offset = found->entryOffset;
  rewriteImage(monitor, [offset, typeByte](std::string& bytes, const write::Form& form) {
    return write::retypeEntry(bytes, form, offset, typeByte);
  });
}

}  // namespace diskmon
