#include "diskmon/filetable.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/container.h"
#include "common/image.h"
#include "common/image_load.h"
#include "diskmon/c64_names.h"
#include "diskmon/paths.h"
#include "diskmon/place.h"
#include "platform/dos/dos.h"
#include "platform/program/program.h"

namespace diskmon {

namespace {

constexpr int kSearchMask = dos::attrReadOnly | dos::attrHidden | dos::attrSystem | dos::attrDirectory;  // 23
constexpr std::int16_t kDirectoryFlags = container::kClosedBit | container::typeDir;                     // 0x86
constexpr std::int16_t kPcFileFlags = container::kClosedBit | container::typeIbm;                        // 0x85
constexpr std::size_t kStartCapacity = 1009;
// Magic, type byte, length and the extended name, and the head that tells an
// image apart: everything the scan reads lies below this.
constexpr std::size_t kHeaderBytesRead =
    std::max<std::size_t>(container::kNameOffset + container::kNameSize, image::kIdentifyHeadSize);

template <std::size_t N>
std::array<unsigned char, N> spaceFilled(std::string_view text) {
  std::array<unsigned char, N> field;
  field.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), N), field.begin());
  return field;
}

std::string searchPath(const std::string& directory) {
  std::string path = directory;
  if (!path.empty() && path.back() != '\\' && path.back() != ':') path += '\\';
  return path + "*.*";
}

// What the scan learns of one found entry before the filters.
struct Candidate {
  std::string name;
  std::int32_t blocks = 0;
  std::int16_t flags = 0;
  EntryKind kind = EntryKind::file;
  std::string_view format;
};

using Header = std::array<unsigned char, kHeaderBytesRead>;

// How reading a found file's header came out.
enum class HeaderRead { read, vanished, unopenable };

// The header read by the file's name: a file that vanished since the search
// and one that cannot be opened are told apart; any other failure ends the
// program with a report naming the file.
HeaderRead readHeaderByName(const std::string& directory, const std::string& dosName, Header& header) {
  dos::File file;
  const int opened = dos::open(file, dosName, dos::OpenMode::readOnly);
  if (opened == dos::fileNotFound) return HeaderRead::vanished;
  if (opened == dos::accessDenied) return HeaderRead::unopenable;
  // The path for a failure report is made only when one is due.
  const auto check = [&](int error) {
    if (error != dos::ok) dos::failureReport(error, joinPath(directory, dosName));
  };
  check(opened);
  header.fill(0);
  check(dos::readAt(file, 1, header.data(), header.size()));
  check(dos::close(file));
  return HeaderRead::read;
}

// A PC64 file lists as the one file it holds, with its C64 name.
bool readPc64Candidate(const std::string& dosName, Candidate& candidate) {
  std::string bytes;
  if (!loadHostFile(dosName, bytes)) return false;
  const image::Listing listing = image::readPc64(bytes, image::extensionOf(dosName));
  if (listing.entries.empty()) return false;
  const image::Entry& entry = listing.entries.front();
  const auto cells = c64NameField(entry.name);
  candidate.name.assign(cells.begin(), cells.end());
  candidate.flags = entry.typeByte;
  candidate.blocks = entry.blocks;
  candidate.format = kPc64Format;
  return true;
}

// An image lists by its DOS name, its kind and the blocks its directory uses.
bool readImageCandidate(const std::string& dosName, Candidate& candidate) {
  std::string bytes;
  if (!loadHostFile(dosName, bytes)) return false;
  const image::Listing listing = image::readImage(bytes, image::extensionOf(dosName));
  const std::string_view format = imageFormat(listing);
  if (format.empty()) return false;
  candidate.name = dosName;
  candidate.flags = container::kClosedBit;
  candidate.blocks = usedBlocks(listing);
  candidate.kind = EntryKind::image;
  candidate.format = format;
  return true;
}

// A file that can be opened at all is read for its header; one that vanished
// since the search is left out (false); one that cannot be opened is taken as
// an ordinary PC file. The header is read through the search itself, which
// spares resolving the name again; should that fail, the read by name tells
// the cause apart.
bool readFileCandidate(const std::string& directory, const std::string& dosName, const dos::TransferArea& area,
                       Candidate& candidate) {
  Header header{};
  // The commands change or delete only the file listed here: the look learns what tells it apart.
  const HeaderRead read = dos::readFound(area, header.data(), header.size(), dos::Listed::same) == dos::ok
                              ? HeaderRead::read
                              : readHeaderByName(directory, dosName, header);
  if (read == HeaderRead::vanished) return false;

  const std::string_view head(reinterpret_cast<const char*>(header.data()), header.size());
  const auto size = static_cast<std::uint64_t>(area.size());
  const image::Kind kind =
      read == HeaderRead::read
          ? image::identify(head.substr(0, std::min<std::size_t>(head.size(), size)), size, image::extensionOf(dosName))
          : image::Kind::none;
  if (kind == image::Kind::pc64 && readPc64Candidate(dosName, candidate)) return true;
  if (kind == image::Kind::tape && readImageCandidate(dosName, candidate)) return true;
  if (read == HeaderRead::read && container::hasMagic(header.data())) {
    candidate.name = container::readName(&header[container::kNameOffset]);
    candidate.flags = header[container::kTypeOffset];
    candidate.blocks = container::blockCount(container::readLong(&header[container::kLengthOffset]));
  } else if (kind == image::Kind::disk && readImageCandidate(dosName, candidate)) {
    return true;
  } else {
    candidate.name = dosName;
    candidate.flags = kPcFileFlags;
    candidate.blocks = container::blockCount(static_cast<std::int32_t>(area.size()));
  }
  return true;
}

}  // namespace

void scanDirectory(Monitor& monitor) {
  dos::check(dos::changeDirectory(monitor.currentDirectory), monitor.currentDirectory);
  if (monitor.table.entries.capacity() < kStartCapacity) monitor.table.entries.reserve(kStartCapacity);

  std::vector<FileEntry> images;
  dos::TransferArea area;
  // Any result but a found entry ends the scan with what it has: an empty
  // root reports no files at all rather than no more files.
  for (int found = dos::findFirst(area, searchPath(monitor.currentDirectory), kSearchMask); found == dos::ok;
       found = dos::findNext(area)) {
    const std::string dosName = area.name();
    if (dosName == ".") continue;

    Candidate candidate;
    if (area.attribute() & dos::attrDirectory) {
      candidate.name = dosName;
      candidate.flags = kDirectoryFlags;
      candidate.kind = EntryKind::directory;
    } else if (!readFileCandidate(monitor.currentDirectory, dosName, area, candidate)) {
      continue;
    }
    if (area.attribute() & dos::attrReadOnly) candidate.flags |= container::kLockedBit;
    const bool isImage = candidate.kind == EntryKind::image;
    if (!isImage && !monitor.shownTypes[candidate.flags & container::kTypeMask]) continue;

    FileEntry entry;
    entry.name = spaceFilled<16>(candidate.name);
    // Matched as listed, space-filled: an empty extended name is still an entry.
    if (!matchNamePattern("", std::string_view(reinterpret_cast<const char*>(entry.name.data()), entry.name.size())))
      continue;
    entry.blocks = candidate.blocks;
    entry.flags = candidate.flags;
    entry.dosName = spaceFilled<12>(dosName);
    entry.tag = ' ';
    entry.kind = candidate.kind;
    entry.format = candidate.format;
    // Images follow the containers and directories, in the order found.
    (isImage ? images : monitor.table.entries).push_back(entry);
  }
  monitor.table.entries.insert(monitor.table.entries.end(), images.begin(), images.end());
}

bool matchNamePattern(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) pattern = "*";
  if (name.size() < pattern.size()) return false;
  for (std::size_t x = 0; x < name.size(); ++x) {
    if (x < pattern.size() && pattern[x] == '*') return true;
    if (x >= pattern.size() || (pattern[x] != name[x] && pattern[x] != '?')) return false;
  }
  return true;
}

std::string entryPath(const Monitor& monitor, const FileEntry& entry) {
  std::string name(entry.dosName.begin(), entry.dosName.end());
  name.erase(name.find_last_not_of(' ') + 1);
  return joinPath(monitor.currentDirectory, name);
}

const FileEntry* currentEntry(const Monitor& monitor) {
  const std::int32_t index = monitor.view.currentIndex;
  if (index < 1 || index > entryCount(monitor.table)) return nullptr;
  return &monitor.table.entries[static_cast<std::size_t>(index - 1)];
}

FileEntry* currentEntry(Monitor& monitor) {
  return const_cast<FileEntry*>(currentEntry(static_cast<const Monitor&>(monitor)));
}

bool isDirectory(const FileEntry& entry) {
  return entry.kind != EntryKind::image && (entry.flags & container::kTypeMask) == container::typeDir;
}

}  // namespace diskmon
