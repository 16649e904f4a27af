/*
 * Keeps track of where the monitor is, a host directory or the inside of an opened image, and
 * fills the table from there. An opened image is held whole in memory as its bytes and the listing
 * read from them, and each of its files in the table points back into that listing by slot.
 * Fetching an entry's data, asking whether a command may run and naming the place all branch on
 * which of the two it is. Opening or leaving an image replaces that state first and then lists
 * again.
 */
#include "diskmon/place.h"

#include <algorithm>
#include <array>

#include "common/container.h"
#include "common/image_containers.h"
#include "common/image_load.h"
#include "common/image_words.h"
#include "diskmon/c64_names.h"
#include "diskmon/filetable.h"
#include "diskmon/paths.h"
#include "diskmon/texts.h"
#include "platform/dos/dos.h"

namespace diskmon {

namespace {

// The closed bit keeps the list from showing ".." with the "*" of an unclosed file.
constexpr std::int16_t kDirectoryFlags = container::kClosedBit | container::typeDir;
constexpr int kListRows = 20;
constexpr std::string_view kParent = "..";

constexpr std::array<std::string_view, 3> kDiskFormats = {"D64", "D71", "D81"};
constexpr std::string_view kTapeFormat = "T64";

// "GAME.D64" followed by four spaces gives "GAME.D64". An all-blank field gives an empty name, as
// npos + 1 wraps to 0.
std::string trimmedDosName(const FileEntry& entry) {
  std::string name(entry.dosName.begin(), entry.dosName.end());
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

// Spaces, not zeros, since trimming a DOS name takes off spaces only.
template <std::size_t N>
std::array<unsigned char, N> blankField() {
  std::array<unsigned char, N> field;
  field.fill(' ');
  return field;
}

FileEntry parentEntry() {
  FileEntry entry;
  entry.name = blankField<16>();
  std::copy(kParent.begin(), kParent.end(), entry.name.begin());
  entry.flags = kDirectoryFlags;
  entry.dosName = blankField<12>();
  entry.place = PlaceKind::image;
  entry.kind = EntryKind::directory;
  return entry;
}

void listImage(Monitor& monitor) {
  // ".." comes first, so even an image without files has a row to stand on.
  monitor.table.entries.push_back(parentEntry());
  const std::vector<image::Entry>& entries = monitor.image.listing.entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const image::Entry& found = entries[i];
    if (found.isSkipped()) continue;
    FileEntry entry;
    entry.name = c64NameField(found.name);
    entry.blocks = found.blocks;
    entry.flags = found.typeByte;
    entry.dosName = blankField<12>();
    entry.place = PlaceKind::image;
    entry.kind = EntryKind::file;
    // The index in the listing, not the table row: skipped entries are counted and ".." is not. If
    // entry 1 of 0 to 2 is skipped, the rows after ".." carry slots 0 and 2.
    entry.slot = static_cast<std::int32_t>(i);
    monitor.table.entries.push_back(entry);
  }
}

// A container's data with its load address: the header's stated length, as
// much of it as the file holds.
std::string containerFile(std::string_view bytes) {
  // Too short to hold a full header, so the length field is not read at all.
  if (bytes.size() < static_cast<std::size_t>(container::kDataOffset)) return {};
  const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::int32_t stated = container::readLong(header + container::kLengthOffset);
  const std::size_t held = bytes.size() - static_cast<std::size_t>(container::kDataOffset);
  // The stated length is not relied on beyond what is there: 1000 stated with 600 held gives 600,
  // and a negative one gives all that is held.
  const std::size_t length = stated < 0 ? held : std::min<std::size_t>(held, static_cast<std::size_t>(stated));
  // Two bytes more than the data, for the load address that goes ahead of it.
  return std::string(bytes.substr(static_cast<std::size_t>(container::kLoadCopyOffset), 2 + length));
}

std::string cells(std::string_view c64Text) {
  std::string text;
  for (const char c : c64Text) text += static_cast<char>(c64NameCell(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// The image's name is the only marker of the place, so setting or clearing it switches every
// function here.
PlaceKind currentPlace(const Monitor& monitor) {
  return monitor.image.dosName.empty() ? PlaceKind::hostDirectory : PlaceKind::image;
}

void listPlace(Monitor& monitor) {
  // Drops the tags and ends the life of any reference into the table. The view is left to the
  // caller.
  monitor.table.entries.clear();
  if (currentPlace(monitor) == PlaceKind::image) {
    listImage(monitor);
  } else {
    scanDirectory(monitor);
  }
}

// Null for a host entry, a negative slot or one past the listing. The pointer is good only until
// the open image is replaced.
const image::Entry* imageEntry(const Monitor& monitor, const FileEntry& entry) {
  if (entry.place != PlaceKind::image || entry.slot < 0) return nullptr;
  const auto slot = static_cast<std::size_t>(entry.slot);
  if (slot >= monitor.image.listing.entries.size()) return nullptr;
  return &monitor.image.listing.entries[slot];
}

// Gives the data without its wrapping, from an image, a container or a PC64 file; another host
// file comes back as it is. An empty result can mean an empty file as well as one that could not
// be read.
std::string entryBytes(const Monitor& monitor, const FileEntry& entry) {
  if (const image::Entry* found = imageEntry(monitor, entry))
    return image::fileBytes(monitor.image.bytes, monitor.image.listing, *found);
  if (entry.place != PlaceKind::hostDirectory || entry.kind != EntryKind::file) return {};
  std::string bytes;
  const std::string dosName = trimmedDosName(entry);
  if (!loadHostFile(entryPath(monitor, entry), bytes)) return {};
  if (bytes.size() >= 3 && container::hasMagic(reinterpret_cast<const unsigned char*>(bytes.data()))) {
    // A file with the PC64 signature can pass the magic test too, so it is sent on to the PC64
    // reader instead of being cut as a container.
    if (!bytes.starts_with(image::kPc64Signature)) return containerFile(bytes);
  }
  const image::Listing listing = image::readPc64(bytes, image::extensionOf(dosName));
  if (listing.kind == image::Kind::pc64 && !listing.entries.empty())
    return image::fileBytes(bytes, listing, listing.entries.front());
  return bytes;
}

bool isPc64File(const FileEntry& entry) {
  return entry.place == PlaceKind::hostDirectory && entry.kind == EntryKind::file && entry.format == kPc64Format;
}

std::string entryContainer(const Monitor& monitor, const FileEntry& entry) {
  if (const image::Entry* found = imageEntry(monitor, entry)) {
    const std::string file = image::fileBytes(monitor.image.bytes, monitor.image.listing, *found);
    // Fewer than two bytes cannot hold a load address, so no container is made and the result is
    // empty.
    return file.size() >= 2 ? image::containerFor(*found, file) : std::string();
  }
  if (!isPc64File(entry)) return {};
  std::string bytes;
  if (!loadHostFile(entryPath(monitor, entry), bytes)) return {};
  const image::Listing listing = image::readPc64(bytes, image::extensionOf(trimmedDosName(entry)));
  // The emptiness test must come first, as front() needs an entry.
  if (listing.entries.empty() || !listing.entries.front().isFile()) return {};
  const std::string file = image::fileBytes(bytes, listing, listing.entries.front());
  return file.size() >= 2 ? image::containerFor(listing.entries.front(), file) : std::string();
}

Allowance allowance(const Monitor& monitor, const FileEntry* entry, Action action) {
  if (action == Action::none) return Allowance::allowed;
  // Inside an image the changes depend on the image file's own lock, whatever the entry; export
  // and view need a file, which rules out "..".
  if (currentPlace(monitor) == PlaceKind::image) {
    switch (action) {
      case Action::remove:
      case Action::removeTagged:
      case Action::rename:
      case Action::fileType: return monitor.image.readOnly ? Allowance::readOnly : Allowance::allowed;
      case Action::exportListing:
      case Action::view:
        return entry != nullptr && entry->kind == EntryKind::file ? Allowance::allowed : Allowance::nothing;
      default: break;
    }
    return Allowance::allowed;
  }
  // A null entry counts as no image. Actions not named in the switch, such as copying out or
  // deleting tagged files, are allowed here.
  const bool isImage = entry != nullptr && entry->kind == EntryKind::image;
  switch (action) {
    case Action::remove: return isImage ? Allowance::openImage : Allowance::allowed;
    case Action::rename:
    case Action::fileType:  // a PC64 file has no container header to rewrite
      return isImage || (entry != nullptr && isPc64File(*entry)) ? Allowance::nothing : Allowance::allowed;
    case Action::exportListing: return isImage ? Allowance::nothing : Allowance::allowed;
    case Action::view:
      return entry != nullptr && entry->kind == EntryKind::file ? Allowance::allowed : Allowance::nothing;
    default: break;
  }
  return Allowance::allowed;
}

std::string placePath(const Monitor& monitor) {
  if (currentPlace(monitor) == PlaceKind::hostDirectory) return monitor.currentDirectory;
  return joinPath(monitor.currentDirectory, monitor.image.dosName);
}

bool openImage(Monitor& monitor, const FileEntry& entry) {
  const std::string dosName = trimmedDosName(entry);
  std::string bytes;
  if (!loadHostFile(joinPath(monitor.currentDirectory, dosName), bytes)) return false;
  // Bytes and listing stay in locals until the format is accepted, so a false result leaves the
  // monitor as it was.
  image::Listing listing = image::readImage(bytes, image::extensionOf(dosName));
  if (imageFormat(listing).empty()) return false;
  monitor.image.dosName = dosName;
  // Read before listPlace, which clears the table the entry may lie in.
  monitor.image.readOnly = (entry.flags & container::kLockedBit) != 0;
  monitor.image.bytes = std::move(bytes);
  monitor.image.listing = std::move(listing);
  // Needs the name, bytes and listing in place: the name makes it list the image, and the rows
  // come from the listing.
  listPlace(monitor);
  monitor.view.currentIndex = 1;
  monitor.view.cursorLine = 1;
  return true;
}

void leaveImage(Monitor& monitor) {
  // Copied because the next line wipes it, which is also what turns listPlace back to the host
  // directory.
  const std::string left = monitor.image.dosName;
  monitor.image = OpenImage{};
  listPlace(monitor);
  const auto& entries = monitor.table.entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].kind == EntryKind::image && trimmedDosName(entries[i]) == left) {
      monitor.view.currentIndex = static_cast<std::int32_t>(i + 1);
      monitor.view.cursorLine = static_cast<std::int16_t>(std::min<std::size_t>(i + 1, kListRows));
      return;
    }
  }
}

std::string placeNote(const Monitor& monitor) {
  if (currentPlace(monitor) == PlaceKind::hostDirectory) return {};
  const image::Listing& listing = monitor.image.listing;
  // A damaged directory is reported in place of title and free blocks.
  if (listing.directoryProblem != image::DirectoryProblem::none) return image::words::directoryProblemText(listing);
  std::string title = cells(listing.title);
  if (listing.kind == image::Kind::tape) {
    title.erase(title.find_last_not_of(' ') + 1);
    return "\"" + title + "\"";
  }
  // Padded to sixteen cells, so the disk id starts in the same column for a short title: "GAMES"
  // gets eleven spaces before the closing quote.
  title.resize(16, ' ');
  return "\"" + title + "\" " + cells(listing.diskId) + "  " + std::to_string(listing.blocksFree) +
         std::string(text::kBlocksFree);
}

bool loadHostFile(std::string_view dosName, std::string& bytes) {
  dos::File file;
  if (dos::open(file, dosName, dos::OpenMode::readOnly) != dos::ok) return false;
  const std::int64_t size = file.size();
  // Checked before the buffer is sized, so a huge file costs no memory; a negative size counts as
  // a failure.
  bool read = size >= 0 && size <= image::kLargestImage;
  if (read) {
    bytes.assign(static_cast<std::size_t>(size), '\0');
    // Positions count from 1. An empty file succeeds without a read. After a failed read the
    // caller's old text is already gone, so it must not use the buffer.
    read = size == 0 || dos::readAt(file, 1, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()) == dos::ok;
  }
  dos::close(file);
  return read;
}

// An empty result means neither disk nor tape, and openImage refuses on it. The views point at
// constants, so they outlive the listing; a disk of another format is shown as D64.
std::string_view imageFormat(const image::Listing& listing) {
  if (listing.kind == image::Kind::tape) return kTapeFormat;
  if (listing.kind != image::Kind::disk) return {};
  for (const std::string_view format : kDiskFormats)
    if (listing.format == format) return format;
  return kDiskFormats.front();
}

// Leaves out the same skipped entries as the list, so the sum matches the rows shown.
std::int32_t usedBlocks(const image::Listing& listing) {
  std::int32_t blocks = 0;
  for (const image::Entry& entry : listing.entries)
    if (!entry.isSkipped()) blocks += entry.blocks;
  return blocks;
}

}  // namespace diskmon
