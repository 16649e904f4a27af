// Find first / find next over one directory read, DOS wildcards and masks,
// and the volume label.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos/dos_internal.h"
#include "platform/names/cp437.h"

namespace dos {

namespace {

using detail::upperByte;

// The 11 bytes of an 8.3 name or pattern as DOS compares them: name and
// extension padded with spaces, "*" filling the rest of its field with "?".
std::array<unsigned char, 11> fields(std::string_view s) {
  std::array<unsigned char, 11> f;
  f.fill(' ');
  if (s == "." || s == "..") {
    for (std::size_t i = 0; i < s.size(); ++i) f[i] = '.';
    return f;
  }
  std::size_t i = 0;
  auto fill = [&](std::size_t from, std::size_t width) {
    std::size_t pos = 0;
    while (i < s.size() && s[i] != '.') {
      const auto c = static_cast<unsigned char>(s[i++]);
      if (c == '*') {
        while (pos < width) f[from + pos++] = '?';
        while (i < s.size() && s[i] != '.') ++i;
        break;
      }
      if (pos < width) f[from + pos++] = upperByte(c);
    }
  };
  fill(0, 8);
  if (i < s.size() && s[i] == '.') {
    ++i;
    fill(8, 3);
  }
  return f;
}

bool fieldsMatch(const std::array<unsigned char, 11>& pattern, const std::array<unsigned char, 11>& name) {
  for (std::size_t i = 0; i < 11; ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

void putWord(const detail::SearchArea& area, std::size_t at, std::uint16_t v) {
  area.bytes[at] = static_cast<unsigned char>(v & 0xFF);
  area.bytes[at + 1] = static_cast<unsigned char>(v >> 8);
}

// The time and date words from the host time, once they are asked for.
void settleTimeDate(const detail::SearchArea& area) {
  if (!area.timePending) return;
  std::uint16_t time = 0, date = 0;
  detail::dosTimeDate(area.modified, time, date);
  putWord(area, 22, time);
  putWord(area, 24, date);
  area.timePending = false;
}

void fillArea(detail::SearchArea& area, unsigned char attribute, std::int64_t mtime, std::uint64_t size,
              std::string_view name) {
  const std::uint32_t size32 = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
  std::fill(area.bytes.begin() + 21, area.bytes.end(), 0);
  area.bytes[21] = attribute;
  area.modified = mtime;
  area.timePending = true;
  putWord(area, 26, static_cast<std::uint16_t>(size32 & 0xFFFF));
  putWord(area, 28, static_cast<std::uint16_t>(size32 >> 16));
  const std::size_t n = std::min<std::size_t>(name.size(), 12);
  std::memcpy(area.bytes.data() + 30, name.data(), n);
}

// The directory handle the search uses for its looks, -1 for none (host paths then).
int searchHandle(const SearchState& s) { return s.directoryOpened ? detail::directoryHandle(*s.names) : -1; }

// The host facts of one candidate, with what tells it from a later file of
// the same inode number; false when it is gone.
bool statCandidate(const SearchState& s, const SearchState::Candidate& c, struct stat& st, detail::ListedFile& look) {
  if (c.kind == SearchState::Kind::dot) return stat(s.hostDir.c_str(), &st) == 0;
  if (c.kind == SearchState::Kind::dotDot) return stat(s.parentDir.c_str(), &st) == 0;
  const std::string& hostName = s.names->hostName(c.index);
  if (const int fd = searchHandle(s); fd >= 0) return detail::statWithBirth(fd, hostName.c_str(), 0, st, look);
  if (detail::statWithBirth(AT_FDCWD, detail::joinHost(s.hostDir, {hostName}).c_str(), 0, st, look)) return true;
  if (errno != ENAMETOOLONG) return false;
  // Too long a path from the root: looked at from its directory, so that it is not left out.
  const int fd = detail::directoryHandle(*s.names);
  return fd >= 0 && detail::statWithBirth(fd, hostName.c_str(), 0, st, look);
}

// Fills the area from one candidate; false when the host object is not listed
// or the mask leaves it out.
bool present(detail::SearchArea& area, SearchState& s, const SearchState::Candidate& c) {
  if (c.kind == SearchState::Kind::label) {
    fillArea(area, attrVolumeLabel, static_cast<std::int64_t>(s.labelTime), 0, s.label);
    return true;
  }
  struct stat st {};
  detail::ListedFile look;
  if (!statCandidate(s, c, st, look)) return false;
  unsigned char attribute = 0;
  if (S_ISDIR(st.st_mode))
    attribute = attrDirectory;
  else if (S_ISREG(st.st_mode))
    attribute = attrArchive;
  else
    return false;  // sockets, devices, fifos
  if ((st.st_mode & S_IWUSR) == 0) attribute |= attrReadOnly;
  const bool entry = c.kind == SearchState::Kind::entry;
  if (entry && s.names->hostName(c.index).starts_with('.')) attribute |= attrHidden;
  const unsigned char special = attribute & (attrHidden | attrSystem | attrDirectory);
  if ((special & ~s.mask) != 0) return false;
  // Remembered as what was listed under the name, and as the last look.
  if (entry) detail::noteHandedOut(*s.names, c.index, st, look);
  const std::string_view name = entry                              ? std::string_view(s.names->dosName(c.index))
                                : c.kind == SearchState::Kind::dot ? std::string_view(".")
                                                                   : std::string_view("..");
  fillArea(area, attribute, st.st_mtim.tv_sec, S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size), name);
  return true;
}

}  // namespace

detail::SearchArea& detail::searchArea(TransferArea& area) { return area.area_; }
// What a reader of the whole record sees: the time and date words included.
const detail::SearchArea& detail::searchArea(const TransferArea& area) {
  settleTimeDate(area.area_);
  return area.area_;
}

unsigned char TransferArea::attribute() const { return area_.bytes[21]; }
std::uint16_t TransferArea::time() const {
  settleTimeDate(area_);
  return static_cast<std::uint16_t>(area_.bytes[22] | (area_.bytes[23] << 8));
}
std::uint16_t TransferArea::date() const {
  settleTimeDate(area_);
  return static_cast<std::uint16_t>(area_.bytes[24] | (area_.bytes[25] << 8));
}
std::uint32_t TransferArea::size() const {
  const auto& bytes = area_.bytes;
  return static_cast<std::uint32_t>(bytes[26]) | (static_cast<std::uint32_t>(bytes[27]) << 8) |
         (static_cast<std::uint32_t>(bytes[28]) << 16) | (static_cast<std::uint32_t>(bytes[29]) << 24);
}
std::string TransferArea::name() const {
  const auto& bytes = area_.bytes;
  std::size_t end = 30;
  while (end < bytes.size() && bytes[end] != 0) ++end;
  return std::string(reinterpret_cast<const char*>(bytes.data() + 30), end - 30);
}

bool matchesWildcard(std::string_view pattern, std::string_view name) {
  return fieldsMatch(fields(pattern), fields(name));
}

int findFirst(TransferArea& handle, std::string_view pattern, int attributeMask) {
  detail::SearchArea& area = detail::searchArea(handle);
  area.search.reset();
  // Taken before the path is resolved, so that the directories on it count as confirmed by this search.
  auto hold = detail::holdForSearch();
  std::string directory, last;
  detail::splitLast(pattern, directory, last);
  detail::Resolved r;
  if (const int e = detail::resolve(directory, r); e != ok) return e;
  if (!r.exists) return pathNotFound;
  // A search lists every name there is: young names are read again, once per search.
  auto names = detail::directoryNames(r.hostPath, detail::NameCheck::complete);
  if (names == nullptr) {
    struct stat st {};
    return stat(r.hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? accessDenied : pathNotFound;
  }

  auto s = std::make_shared<SearchState>();
  s->hold = std::move(hold);
  s->hostDir = r.hostPath;
  s->mask = attributeMask;
  const detail::Drive& drive = detail::state().drives[static_cast<std::size_t>(r.drive)];
  const bool atRoot = r.components.empty();
  if (!atRoot) s->parentDir = detail::joinHost(drive.root, r.components, r.components.size() - 1);

  using Kind = SearchState::Kind;
  if ((attributeMask & 0x1E) == attrVolumeLabel) {
    struct stat st {};
    if (stat(drive.root.c_str(), &st) == 0) {
      s->label = detail::labelAsName(detail::volumeLabelOf(st.st_dev));
      s->labelTime = static_cast<std::uint64_t>(st.st_mtim.tv_sec);
      if (!s->label.empty() && matchesWildcard(last, s->label)) s->candidates.push_back({Kind::label, 0});
    }
  } else {
    if (!atRoot && (attributeMask & attrDirectory) != 0) {
      if (matchesWildcard(last, ".")) s->candidates.push_back({Kind::dot, 0});
      if (matchesWildcard(last, "..")) s->candidates.push_back({Kind::dotDot, 0});
    }
    // A name without wildcards also finds a long host name written out in full.
    std::size_t longMatch = static_cast<std::size_t>(-1);
    if (!hasWildcard(last)) {
      longMatch = detail::longNameIndex(*names, detail::upperDos(last));
    }
    const auto wanted = fields(last);
    const bool everything = std::all_of(wanted.begin(), wanted.end(), [](unsigned char c) { return c == '?'; });
    s->candidates.reserve(s->candidates.size() + (everything ? names->size() : 0));
    for (std::size_t i = 0; i < names->size(); ++i) {
      if (!names->present(i)) continue;
      if (everything || i == longMatch || fieldsMatch(wanted, fields(names->dosName(i))))
        s->candidates.push_back({Kind::entry, i});
    }
  }
  s->names = std::move(names);
  area.search = std::move(s);
  return findNext(handle);
}

int findNext(TransferArea& handle) {
  detail::SearchArea& area = detail::searchArea(handle);
  if (area.search == nullptr) return noMoreFiles;
  SearchState& s = *area.search;
  // A handle is worth its open only when a few entries are still to come.
  if (s.next != 0 && !s.directoryOpened && s.candidates.size() - s.next >= 4) s.directoryOpened = true;
  while (s.next < s.candidates.size()) {
    const SearchState::Candidate& c = s.candidates[s.next++];
    if (present(area, s, c)) return ok;
  }
  area.search.reset();
  return noMoreFiles;
}

namespace {

constexpr int kReadFoundFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Opens the found regular file `hostName` of the search for reading; -1 with errno set when it cannot.
int openFound(const SearchState& s, const std::string& hostName) {
  if (const int fd = searchHandle(s); fd >= 0) return openat(fd, hostName.c_str(), kReadFoundFlags);
  const int fd = ::open(detail::joinHost(s.hostDir, {hostName}).c_str(), kReadFoundFlags);
  if (fd >= 0 || errno != ENAMETOOLONG) return fd;
  // Too long a path from the root: opened from its directory, as it was looked at.
  const int directory = detail::directoryHandle(*s.names);
  return directory >= 0 ? openat(directory, hostName.c_str(), kReadFoundFlags) : -1;
}

}  // namespace

int readFound(const TransferArea& handle, unsigned char* data, std::size_t n) {
  return readFound(handle, data, n, Listed::any);
}

int readFound(const TransferArea& handle, unsigned char* data, std::size_t n, Listed listed) {
  const detail::SearchArea& area = handle.area_;
  const SearchState* s = area.search.get();
  if (s == nullptr || s->next == 0) return fileNotFound;
  const SearchState::Candidate& c = s->candidates[s->next - 1];
  if (c.kind != SearchState::Kind::entry || (area.bytes[21] & attrDirectory) != 0) return fileNotFound;
  // Without blocking: should the name have become a FIFO since the search's
  // look, the open does not wait for a writer and the read fails.
  const int fd = openFound(*s, s->names->hostName(c.index));
  if (fd < 0) return detail::errorFromErrno(errno);
  if (listed == Listed::same) {
    // Open anyway: the generation of what was listed costs one more call here.
    detail::ListedFile opened;
    detail::addGeneration(opened, fd);
    detail::noteGeneration(*s->names, c.index, opened);
  }
  // The read stops at the size the search saw, as a read of an opened file does.
  const std::uint32_t seenSize = handle.size();
  std::size_t got = 0;
  const int e = detail::readFully(fd, data, n, 0, got, seenSize != 0xFFFFFFFFu ? seenSize : INT64_MAX);
  ::close(fd);
  if (e != ok) return e;
  std::memset(data + got, 0, n - got);
  return ok;
}

int foundHostEntry(const TransferArea& handle, FoundHostEntry& entry) {
  const detail::SearchArea& area = detail::searchArea(handle);
  const SearchState* s = area.search.get();
  if (s == nullptr || s->next == 0) return fileNotFound;
  const SearchState::Candidate& c = s->candidates[s->next - 1];
  struct stat st {};
  int result = -1;
  switch (c.kind) {
    case SearchState::Kind::label: return fileNotFound;
    case SearchState::Kind::dot:
      entry.hostName = ".";
      result = ::stat(s->hostDir.c_str(), &st);
      break;
    case SearchState::Kind::dotDot:
      entry.hostName = "..";
      result = ::stat(s->parentDir.c_str(), &st);
      break;
    case SearchState::Kind::entry: {
      entry.hostName = s->names->hostName(c.index);
      if (const int fd = searchHandle(*s); fd >= 0) {
        result = ::fstatat(fd, entry.hostName.c_str(), &st, 0);
      } else {
        result = ::stat(detail::joinHost(s->hostDir, {entry.hostName}).c_str(), &st);
        if (result != 0 && errno == ENAMETOOLONG) {
          const int directory = detail::directoryHandle(*s->names);
          if (directory >= 0) result = ::fstatat(directory, entry.hostName.c_str(), &st, 0);
        }
      }
      break;
    }
  }
  if (result != 0) {
    // Gone or changed since the search looked (a dangling link, a file
    // deleted meanwhile): what the search saw, as the listing shows it.
    entry.size = handle.size();
    entry.modifiedSeconds = area.modified;
    return ok;
  }
  entry.size = static_cast<std::uint64_t>(st.st_size);
  entry.modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  return ok;
}

namespace detail {

namespace {

// udev writes unusual bytes of a label as \xNN.
std::string decodeLabelName(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
      const std::string hex(name.substr(i + 2, 2));
      char* end = nullptr;
      const long v = std::strtol(hex.c_str(), &end, 16);
      if (end == hex.c_str() + 2) {
        out += static_cast<char>(v);
        i += 3;
        continue;
      }
    }
    out += name[i];
  }
  return out;
}

}  // namespace

std::string volumeLabelOf(std::uint64_t device, const std::string& byLabelDir) {
  DIR* dir = opendir(byLabelDir.c_str());
  if (dir == nullptr) return {};
  std::string label;
  while (const dirent* e = readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    struct stat st {};
    const std::string path = byLabelDir + "/" + e->d_name;
    if (stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != device) continue;
    label = decodeLabelName(name);
    break;
  }
  closedir(dir);
  return label;
}

std::string labelAsName(std::string_view label) {
  std::string text = upperDos(cp437::fromUtf8(label, '_'));
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || b == '.' || b == '\\' || b == '/' || b == '*' || b == '?') c = '_';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.size() > 11) text.resize(11);
  if (text.size() > 8) text.insert(text.begin() + 8, '.');
  return text;
}

}  // namespace detail

}  // namespace dos
