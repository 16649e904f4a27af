#include "diskmon/image_edit.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "common/container.h"
#include "common/image_load.h"
#include "common/image_write.h"
#include "diskmon/filetable.h"
#include "diskmon/monitor.h"
#include "diskmon/notice.h"
#include "diskmon/outside.h"
#include "diskmon/paths.h"
#include "diskmon/place.h"
#include "diskmon/texts.h"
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
