// The run's directory cache: names and the DOS names they hold, freshness,
// directory handles, the identities searches handed out and their last look.
#include "platform/dir_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <deque>
#include <unordered_map>

namespace dos::detail {

namespace {

constexpr std::size_t none = NameIndex::none;

std::int64_t nanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

std::int64_t now() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return nanoseconds(t);
}

// A change within the file system's timestamp granularity of a read can
// leave the directory's times as they were. Whole seconds hint at a coarse
// file system (FAT keeps 2 s).
std::int64_t granularityOf(std::int64_t timeNs) { return timeNs % 1'000'000'000 == 0 ? 2'000'000'000 : 20'000'000; }

FileId identityOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool sameDirectoryAsRead(const DirectoryNames& names, const struct stat& st) {
  return names.modifiedNs == nanoseconds(st.st_mtim) && names.changedNs == nanoseconds(st.st_ctim) &&
         names.identity == identityOf(st);
}

bool isYoung(const DirectoryNames& names) { return names.readNs <= names.settledNs; }

// Takes the directory's times as they are now; `readAt` is when what the
// names say was last known to be all there is.
void stampTimes(DirectoryNames& names, const struct stat& st, std::int64_t readAt) {
  names.modifiedNs = nanoseconds(st.st_mtim);
  names.changedNs = nanoseconds(st.st_ctim);
  names.identity = identityOf(st);
  names.readNs = readAt;
  const std::int64_t lastChange = std::max(names.modifiedNs, names.changedNs);
  names.settledNs = lastChange + granularityOf(lastChange);
}

// One entry of a read: its host name and the host's type of it.
struct ReadEntry {
  std::string name;
  unsigned char type;
};

// Fills `next` (a copy of `previous`, or empty for a first read) with the
// entries, which are in byte order: DOS names by the alias rules, the
// identities searches handed out carried over for names still there.
void rebuild(DirectoryNames& next, const DirectoryNames* previous, std::vector<ReadEntry>&& entries) {
  std::vector<std::string> hostNames;
  hostNames.reserve(entries.size());
  next.types.clear();
  next.types.reserve(entries.size());
  for (ReadEntry& e : entries) {
    hostNames.push_back(std::move(e.name));
    next.types.push_back(e.type);
  }
  assignNames(next.table, std::move(hostNames));
  const std::size_t count = next.size();
  next.listed.assign(count, FileId{});
  if (previous != nullptr) {
    std::size_t j = 0;
    for (std::size_t i = 0; i < previous->size(); ++i) {
      if (!previous->present(i) || previous->listed[i] == FileId{}) continue;
      while (j < count && next.hostName(j) < previous->hostName(i)) ++j;
      if (j < count && next.hostName(j) == previous->hostName(i)) next.listed[j] = previous->listed[i];
    }
  }
  next.longNames.clear();
  next.longNameEntries.clear();
  for (std::size_t i = 0; i < count; ++i) {
    if (next.table.aliased[i] == 0) continue;
    next.longNames.push_back(upperDos(hostNameToCp437(next.hostName(i))));
    next.longNameEntries.push_back(i);
  }
  next.byLongName.reserve(next.longNames.size());
  for (std::size_t k = 0; k < next.longNames.size(); ++k) next.byLongName.insert(next.longNames, k);
  next.lastFound = 0;
}

bool readEntries(const std::string& hostDir, std::vector<ReadEntry>& entries) {
  DIR* dir = opendir(hostDir.c_str());
  if (dir == nullptr) return false;
  // The names go into one buffer first and are sorted as views of it: cheaper
  // to move than strings.
  struct View {
    std::size_t offset;
    std::size_t length;
    unsigned char type;
  };
  std::string buffer;
  std::vector<View> read;
  while (const dirent* e = readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    read.push_back({buffer.size(), name.size(), e->d_type});
    buffer += name;
  }
  closedir(dir);
  const std::string_view all(buffer);
  std::sort(read.begin(), read.end(), [&](const View& a, const View& b) {
    return all.substr(a.offset, a.length) < all.substr(b.offset, b.length);
  });
  entries.reserve(read.size());
  for (const View& v : read) entries.push_back({std::string(all.substr(v.offset, v.length)), v.type});
  return true;
}

// True when a read found exactly the present entries of `names`, of the same types.
bool sameNames(const DirectoryNames& names, const std::vector<ReadEntry>& entries) {
  std::size_t j = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!names.present(i)) continue;
    if (j == entries.size() || entries[j].name != names.hostName(i) || entries[j].type != names.types[i]) return false;
    ++j;
  }
  return j == entries.size();
}

// A change of the program's own, followed in the names: a name added or
// removed, as the directory's watch reports it.
struct OwnChange {
  bool added = false;
  std::string name;
};

// One cached directory: its names as last read, when they were confirmed, a
// handle on it, the search's last look at one of its files, and its watch.
struct CachedDirectory {
  std::shared_ptr<DirectoryNames> names;
  std::uint64_t walk = 0;      // the search in which they were confirmed
  std::int64_t trustedNs = 0;  // until when that search may use them unconfirmed
  int fd = -1;                 // O_PATH handle, -1 when not open
  FileId fdIdentity;
  std::size_t lookIndex = none;  // the regular file handed out last, in `names`
  struct stat look {};
  std::int64_t lookNs = 0;
  // Once the program changes a directory and then needs every name in it, its
  // times cannot tell a change made elsewhere in the same tick from its own:
  // the directory is watched (inotify) instead. While every change the watch
  // reported since the names were read is an own change they follow, in
  // order, the names are all there is, whatever the times say.
  bool changedHere = false;
  int watch = -1;  // the watch descriptor, -1 when not watched
  bool watchRefused = false;
  bool watchFollowed = false;     // every report so far matched an own change
  std::deque<OwnChange> awaited;  // own changes whose report has not been taken yet
};

struct DirectoryCache {
  std::unordered_map<std::string, CachedDirectory> directories;
  std::vector<CachedDirectory*> handles;  // those with an open handle, oldest first
  std::uint64_t walk = 0;                 // the latest search
  std::weak_ptr<const void> walkHold;     // its hold, while it goes on
  std::uint64_t reads = 0;
  CachedDirectory* recent = nullptr;  // the one asked for last
  // The stat the latest call for names took, and of which directory: a
  // lookup that found nothing asks again at once, and need not stat again.
  std::uint64_t calls = 0;
  std::uint64_t statCall = 0;  // the call that took `lastStat`
  std::string statDir;
  struct stat lastStat {};
  std::int64_t statAt = 0;
  int notify = -1;                // the inotify descriptor of the watches, once one is wanted
  std::uint64_t reportsCall = 0;  // the call that took the watches' reports last
  bool notifyRefused = false;
  std::vector<CachedDirectory*> watched;  // oldest first
};

// Few handles and watches are kept: the programs work in a handful of directories at a time.
constexpr std::size_t kHandles = 8;
constexpr std::size_t kWatches = 8;

DirectoryCache& cache() {
  static DirectoryCache c;
  return c;
}

CachedDirectory* cachedFor(const std::string& hostDir) {
  DirectoryCache& c = cache();
  if (c.recent != nullptr && c.recent->names != nullptr && c.recent->names->hostDir == hostDir) return c.recent;
  const auto it = c.directories.find(hostDir);
  if (it == c.directories.end()) return nullptr;
  c.recent = &it->second;
  return c.recent;
}

// The entry of the current names that stands for entry `index` of `names`
// (a read a caller still holds may be older); none when it is gone.
std::size_t currentIndex(const CachedDirectory& e, const DirectoryNames& names, std::size_t index) {
  if (e.names.get() == &names) return index;
  return findHostName(e.names->table, names.hostName(index));
}

void closeHandle(CachedDirectory& e) {
  if (e.fd < 0) return;
  ::close(e.fd);
  e.fd = -1;
  std::erase(cache().handles, &e);
}

// File systems on which every change passes through this kernel, so that a
// watch reports it: not network, FUSE or layered ones, whose changes can come
// from elsewhere.
bool watchSeesEveryChange(const std::string& hostDir) {
  struct statfs fs {};
  if (statfs(hostDir.c_str(), &fs) != 0) return false;
  constexpr long kExt = 0xEF53, kTmpfs = 0x01021994, kXfs = 0x58465342, kBtrfs = 0x9123683E, kF2fs = 0xF2F52010;
  const long type = static_cast<long>(fs.f_type);
  return type == kExt || type == kTmpfs || type == kXfs || type == kBtrfs || type == kF2fs;
}

constexpr std::uint32_t kNameChanges =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

void dropWatch(CachedDirectory& e, bool removeFromKernel) {
  DirectoryCache& c = cache();
  if (e.watch >= 0 && removeFromKernel) inotify_rm_watch(c.notify, e.watch);
  e.watch = -1;
  e.watchFollowed = false;
  e.awaited.clear();
  std::erase(c.watched, &e);
}

// Starts watching the directory; false when the system or its file system refuses.
bool startWatching(CachedDirectory& e, const std::string& hostDir) {
  DirectoryCache& c = cache();
  if (e.watch >= 0) return true;
  if (e.watchRefused || c.notifyRefused) return false;
  if (!watchSeesEveryChange(hostDir)) {
    e.watchRefused = true;
    return false;
  }
  if (c.notify < 0) c.notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (c.notify < 0) {
    c.notifyRefused = true;
    return false;
  }
  const int wd = inotify_add_watch(c.notify, hostDir.c_str(), kNameChanges | IN_ONLYDIR);
  // The same directory under another path is watched once, for that path.
  const bool watchedElsewhere =
      std::any_of(c.watched.begin(), c.watched.end(), [&](const CachedDirectory* w) { return w->watch == wd; });
  if (wd < 0 || watchedElsewhere) {
    e.watchRefused = true;
    return false;
  }
  if (c.watched.size() >= kWatches) dropWatch(*c.watched.front(), true);
  e.watch = wd;
  e.watchFollowed = false;
  e.awaited.clear();
  c.watched.push_back(&e);
  return true;
}

// One report of a watch: an own change awaited next, or else the names of
// that directory are no longer known to be complete.
void takeReport(const inotify_event& report) {
  DirectoryCache& c = cache();
  if ((report.mask & IN_Q_OVERFLOW) != 0) {
    for (CachedDirectory* w : c.watched) {
      w->watchFollowed = false;
      w->awaited.clear();
    }
    return;
  }
  const auto it =
      std::find_if(c.watched.begin(), c.watched.end(), [&](const CachedDirectory* w) { return w->watch == report.wd; });
  if (it == c.watched.end()) return;
  CachedDirectory& e = **it;
  // The directory went away or moved: the watch no longer follows its path.
  if ((report.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) {
    dropWatch(e, (report.mask & IN_IGNORED) == 0);
    return;
  }
  const bool added = (report.mask & (IN_CREATE | IN_MOVED_TO)) != 0;
  const bool removed = (report.mask & (IN_DELETE | IN_MOVED_FROM)) != 0;
  const std::string_view name = report.len > 0 ? std::string_view(report.name) : std::string_view();
  if (e.watchFollowed && added != removed && !e.awaited.empty() && e.awaited.front().added == added &&
      e.awaited.front().name == name) {
    e.awaited.pop_front();
    return;
  }
  e.watchFollowed = false;
  e.awaited.clear();
}

// Takes every report the watches have made so far.
void takeReports() {
  DirectoryCache& c = cache();
  if (c.notify < 0 || c.watched.empty()) return;
  c.reportsCall = c.calls;
  alignas(inotify_event) char buffer[16384];
  constexpr std::size_t kLongest = sizeof(inotify_event) + NAME_MAX + 1;
  for (;;) {
    const ssize_t n = ::read(c.notify, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      // Reports that cannot be taken: no watch is trusted any more.
      while (!c.watched.empty()) dropWatch(*c.watched.front(), true);
      return;
    }
    if (n <= 0) return;
    // Reports are laid out aligned for inotify_event, as the kernel writes them.
    for (std::size_t at = 0; at < static_cast<std::size_t>(n);) {
      const auto* report = reinterpret_cast<const inotify_event*>(buffer + at);
      takeReport(*report);
      at += sizeof(inotify_event) + report->len;
    }
    // Room was left for the longest report: the queue was empty.
    if (sizeof buffer - static_cast<std::size_t>(n) >= kLongest) return;
  }
}

// How long a search uses the names it confirmed without looking again:
// short, so that a search held up (a paused listing) soon sees changes made meanwhile.
constexpr std::int64_t walkTrustNs = 100'000'000;

bool trustedInWalk(const CachedDirectory& e, std::int64_t at) {
  const DirectoryCache& c = cache();
  return e.walk == c.walk && at < e.trustedNs && !c.walkHold.expired();
}

void confirm(CachedDirectory& e, std::int64_t at) {
  e.walk = cache().walk;
  // Young names are used only until their window has passed; then they are confirmed again.
  e.trustedNs = at + walkTrustNs;
  if (isYoung(*e.names)) e.trustedNs = std::min(e.trustedNs, e.names->settledNs);
}

// After the program's own change in the directory (`change`: the name it
// added or removed; none when the names stay as they were). A watch that has
// followed every change so far awaits its report. Otherwise the directory's
// times are taken; a change made elsewhere just before could hide behind
// them, so the names count as young: lookups use them, but the next search or
// lookup that finds nothing reads the directory again.
void afterOwnChange(CachedDirectory& e, const OwnChange* change = nullptr) {
  e.changedHere = true;
  e.trustedNs = 0;
  if (e.watch >= 0 && e.watchFollowed && change != nullptr) {
    e.awaited.push_back(*change);
    return;
  }
  e.watchFollowed = false;
  e.awaited.clear();
  struct stat st {};
  const bool known =
      e.fd >= 0 && e.fdIdentity == e.names->identity ? fstat(e.fd, &st) == 0 : stat(e.names->hostDir.c_str(), &st) == 0;
  if (!known) {
    e.names->modifiedNs = -1;  // read again at its next use
    return;
  }
  const std::int64_t lastChange = std::max(nanoseconds(st.st_mtim), nanoseconds(st.st_ctim));
  stampTimes(*e.names, st, std::min(now(), lastChange));
}

// True when the watch on the directory vouches for its names: it has
// reported every change since they were read, each an own change they
// follow, and `st` shows the same directory. `again`: straight after a call
// whose reports serve as well as its stat.
bool followedByWatch(CachedDirectory& e, const struct stat& st, bool again) {
  if (e.watch < 0 || e.names->identity != identityOf(st) || e.names->modifiedNs < 0) return false;
  if (!again || cache().reportsCall != cache().calls - 1) takeReports();
  return e.watch >= 0 && e.watchFollowed && e.awaited.empty();
}

}  // namespace

std::shared_ptr<const DirectoryNames> directoryNames(const std::string& hostDir, NameCheck check) {
  DirectoryCache& c = cache();
  const std::uint64_t call = ++c.calls;
  CachedDirectory* e = cachedFor(hostDir);
  if (e != nullptr && e->names != nullptr && check == NameCheck::usual && trustedInWalk(*e, coarseNow()))
    return e->names;
  std::int64_t at = 0;
  struct stat st {};
  const bool again = check == NameCheck::completeAgain && c.statCall == call - 1 && c.statDir == hostDir;
  if (again) {
    at = c.statAt;
    st = c.lastStat;
  } else {
    at = now();
    if (stat(hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    c.statCall = call;
    c.statDir = hostDir;
    c.lastStat = st;
    c.statAt = at;
  }
  if (e != nullptr && e->names != nullptr && sameDirectoryAsRead(*e->names, st) &&
      (check == NameCheck::usual || !isYoung(*e->names))) {
    confirm(*e, at);
    return e->names;
  }
  if (e != nullptr && e->names != nullptr && followedByWatch(*e, st, again)) {
    stampTimes(*e->names, st, at);
    confirm(*e, at);
    return e->names;
  }
  if (e != nullptr && e->names != nullptr) {
    if (e->watch >= 0 && e->names->identity != identityOf(st)) dropWatch(*e, true);
    // Young only through the program's own changes, and every name wanted:
    // from now on the watch tells what its times cannot.
    if (e->changedHere && check != NameCheck::usual && sameDirectoryAsRead(*e->names, st)) startWatching(*e, hostDir);
    // What the watch reported so far is older than the read that follows.
    if (e->watch >= 0) takeReports();
  }
  std::vector<ReadEntry> entries;
  ++c.reads;
  if (!readEntries(hostDir, entries)) return nullptr;
  if (e != nullptr && e->watch >= 0) {
    e->watchFollowed = true;
    e->awaited.clear();
  }
  if (e == nullptr) {
    e = &c.directories[hostDir];
    c.recent = e;
  }
  if (e->names != nullptr && e->names->identity == identityOf(st) && sameNames(*e->names, entries)) {
    // Read again only to be sure (young names): the table stands as it is.
    stampTimes(*e->names, st, at);
    e->lookIndex = none;
    confirm(*e, at);
    return e->names;
  }
  // A new read starts from the run's table, so that the names handed out stay.
  auto next = e->names != nullptr ? std::make_shared<DirectoryNames>(*e->names) : std::make_shared<DirectoryNames>();
  next->hostDir = hostDir;
  rebuild(*next, e->names.get(), std::move(entries));
  stampTimes(*next, st, at);
  e->names = std::move(next);
  e->lookIndex = none;
  if (e->fd >= 0 && e->fdIdentity != e->names->identity) closeHandle(*e);
  confirm(*e, at);
  return e->names;
}

std::shared_ptr<const void> holdForSearch() {
  DirectoryCache& c = cache();
  ++c.walk;
  auto hold = std::make_shared<int>(0);
  c.walkHold = hold;
  return hold;
}

int directoryHandle(const DirectoryNames& names) {
  CachedDirectory* e = cachedFor(names.hostDir);
  if (e == nullptr || e->names == nullptr) return -1;
  if (e->fd >= 0) return e->fdIdentity == names.identity ? e->fd : -1;
  const int fd = ::open(names.hostDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || identityOf(st) != names.identity) {
    ::close(fd);
    return -1;
  }
  DirectoryCache& c = cache();
  if (c.handles.size() >= kHandles) closeHandle(*c.handles.front());
  e->fd = fd;
  e->fdIdentity = identityOf(st);
  c.handles.push_back(e);
  return fd;
}

void noteHandedOut(const DirectoryNames& names, std::size_t index, const struct stat& seen) {
  CachedDirectory* e = cachedFor(names.hostDir);
  if (e == nullptr || e->names == nullptr) return;
  const std::size_t i = currentIndex(*e, names, index);
  if (i == none) return;
  e->names->listed[i] = identityOf(seen);
  if (!S_ISREG(seen.st_mode)) return;
  e->lookIndex = i;
  e->look = seen;
  e->lookNs = coarseNow();
}

EntryAccess entryAccess(const DirectoryNames& names, std::size_t index) {
  // Long enough for the caller's own work between the search step and the open; short against change.
  constexpr std::int64_t freshNs = 10'000'000;
  CachedDirectory* e = cachedFor(names.hostDir);
  if (e == nullptr || e->names == nullptr || cache().walkHold.expired()) return {};
  if (e->fd < 0 || e->fdIdentity != names.identity) return {};
  EntryAccess access{e->fd, nullptr};
  if (e->lookIndex != none && currentIndex(*e, names, index) == e->lookIndex && coarseNow() - e->lookNs <= freshNs)
    access.seen = &e->look;
  return access;
}

bool isListedFile(const DirectoryNames& names, std::size_t index, const struct stat& now) {
  CachedDirectory* e = cachedFor(names.hostDir);
  if (e == nullptr || e->names == nullptr) return false;
  const std::size_t i = currentIndex(*e, names, index);
  return i != none && e->names->listed[i] != FileId{} && e->names->listed[i] == identityOf(now);
}

void noteCreated(const std::string& hostDir, const std::string& hostName, unsigned char type) {
  CachedDirectory* e = cachedFor(hostDir);
  if (e == nullptr || e->names == nullptr) return;
  const DirectoryNames& current = *e->names;
  // Names already to be read again stay so: what else changed is not known.
  if (current.modifiedNs < 0) return;
  if (findHostName(current.table, hostName) != none) {
    // A file replaced under its name: the names are as they were, the times moved.
    afterOwnChange(*e);
    return;
  }
  std::vector<ReadEntry> entries;
  entries.reserve(current.size() + 1);
  for (std::size_t i = 0; i < current.size(); ++i)
    if (current.present(i)) entries.push_back({current.hostName(i), current.types[i]});
  const auto at = std::lower_bound(entries.begin(), entries.end(), hostName,
                                   [](const ReadEntry& a, const std::string& b) { return a.name < b; });
  entries.insert(at, ReadEntry{hostName, type});
  auto next = std::make_shared<DirectoryNames>(current);
  rebuild(*next, &current, std::move(entries));
  e->names = std::move(next);
  e->lookIndex = none;
  const OwnChange change{true, hostName};
  afterOwnChange(*e, &change);
}

void noteRemoved(const DirectoryNames& names, std::size_t index) {
  CachedDirectory* e = cachedFor(names.hostDir);
  if (e == nullptr || e->names == nullptr) return;
  const std::size_t i = currentIndex(*e, names, index);
  if (i == none) return;
  const OwnChange change{false, e->names->hostName(i)};
  removeName(e->names->table, i);
  e->names->listed[i] = FileId{};
  if (e->lookIndex == i) e->lookIndex = none;
  afterOwnChange(*e, &change);
}

void forgetDirectory(const std::string& hostDir) {
  CachedDirectory* e = cachedFor(hostDir);
  if (e == nullptr || e->names == nullptr) return;
  e->names->modifiedNs = -1;
  e->trustedNs = 0;
  e->watchFollowed = false;
  e->awaited.clear();
}

void forgetAllDirectories() {
  DirectoryCache& c = cache();
  for (auto& [dir, e] : c.directories)
    if (e.fd >= 0) ::close(e.fd);
  c.handles.clear();
  if (c.notify >= 0) ::close(c.notify);
  c.notify = -1;
  c.notifyRefused = false;
  c.watched.clear();
  c.directories.clear();
  c.recent = nullptr;
}

std::uint64_t directoryReads() { return cache().reads; }

std::int64_t coarseNow() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME_COARSE, &t);
  return nanoseconds(t);
}

std::size_t dosNameIndex(const DirectoryNames& names, std::string_view dosName) {
  // Names are mostly asked for in the order of the directory (a lister opening
  // what a search hands out): the entries after the last one found come first.
  const std::size_t count = names.size();
  for (std::size_t i = names.lastFound, end = std::min(count, names.lastFound + 3); i < end; ++i)
    if (names.dosName(i) == dosName && names.present(i)) return names.lastFound = i;
  const std::size_t i = findDosName(names.table, dosName);
  if (i != none) names.lastFound = i;
  return i;
}

std::size_t longNameIndex(const DirectoryNames& names, std::string_view upperLongName) {
  std::size_t first = none;
  const std::size_t k = names.byLongName.find(names.longNames, upperLongName);
  if (k != none) {
    // The index holds the first of equal long names; a later one stands in when that one is gone.
    for (std::size_t m = k; m < names.longNames.size() && first == none; ++m)
      if (names.longNames[m] == upperLongName && names.present(names.longNameEntries[m]))
        first = names.longNameEntries[m];
  }
  // Own names are not in the long-name index: an own name is its long name upper-cased.
  const std::size_t own = findDosName(names.table, upperLongName);
  if (own != none && names.table.aliased[own] == 0) first = std::min(first, own);
  return first;
}

}  // namespace dos::detail
