// The run's directory cache: names and the DOS names they hold, freshness,
// directory handles, the identities searches handed out and their last look.
#include "platform/names/dir_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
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

// What one read of a directory found: its names in byte order and the host's
// type of each.
struct ReadNames {
  std::vector<std::string> names;
  std::vector<unsigned char> types;
};

// The long name of an entry with an alias, as lookups spell it.
std::string longNameOf(std::string_view hostName) { return upperDos(hostNameToCp437(hostName)); }

// Fills `next` (a copy of `previous`, or empty for a first read) with the
// entries read: DOS names by the alias rules, the identities searches handed
// out carried over for names still there.
void rebuild(DirectoryNames& next, const DirectoryNames* previous, ReadNames&& read) {
  next.types = std::move(read.types);
  assignNames(next.table, std::move(read.names));
  const std::size_t count = next.size();
  next.listed.assign(count, ListedFile{});
  if (previous != nullptr) {
    std::size_t j = 0;
    for (std::size_t i = 0; i < previous->size(); ++i) {
      if (!previous->present(i) || previous->listed[i] == ListedFile{}) continue;
      while (j < count && next.hostName(j) < previous->hostName(i)) ++j;
      if (j < count && next.hostName(j) == previous->hostName(i)) next.listed[j] = previous->listed[i];
    }
  }
  next.longNames.clear();
  next.longNameEntries.clear();
  for (std::size_t i = 0; i < count; ++i) {
    if (next.table.aliased[i] == 0) continue;
    next.longNames.push_back(longNameOf(next.hostName(i)));
    next.longNameEntries.push_back(i);
  }
  next.byLongName.reserve(next.longNames.size());
  for (std::size_t k = 0; k < next.longNames.size(); ++k) next.byLongName.insert(next.longNames, k);
  next.lastFound = 0;
}

// The program's own create of a name the names do not hold, followed in place:
// the same names as a rebuild over the present names and this one gives.
void addEntry(DirectoryNames& names, const std::string& hostName, unsigned char type) {
  const std::size_t i = addName(names.table, hostName);
  const auto at = static_cast<std::ptrdiff_t>(i);
  names.types.insert(names.types.begin() + at, type);
  names.listed.insert(names.listed.begin() + at, ListedFile{});
  for (std::size_t& entry : names.longNameEntries)
    if (entry >= i) ++entry;
  if (names.table.aliased[i] != 0) {
    const auto k = std::lower_bound(names.longNameEntries.begin(), names.longNameEntries.end(), i);
    const auto position = static_cast<std::size_t>(k - names.longNameEntries.begin());
    names.longNameEntries.insert(k, i);
    names.longNames.insert(names.longNames.begin() + static_cast<std::ptrdiff_t>(position), longNameOf(hostName));
    names.byLongName.shiftFrom(position);
    names.byLongName.insertFirst(names.longNames, position);
  }
  names.lastFound = 0;
}

// A name's first eight bytes as a number that sorts as they do (zeros past a
// shorter name, which holds no zero byte).
std::uint64_t sortKey(std::string_view name) {
  if (name.size() >= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, name.data(), 8);
    return std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
  }
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i) key = key << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0U);
  return key;
}

bool readEntries(const std::string& hostDir, ReadNames& read) {
  DIR* dir = opendir(hostDir.c_str());
  if (dir == nullptr) return false;
  // The names go into one buffer first and are sorted as views of it, by
  // their first eight bytes as a number and by the rest where those are equal.
  struct View {
    std::size_t offset;
    std::size_t length;
    unsigned char type;
  };
  struct Key {
    std::uint64_t first8;
    std::size_t view;
  };
  std::string buffer;
  std::vector<View> views;
  std::vector<Key> keys;
  while (const dirent* e = readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    keys.push_back({sortKey(name), views.size()});
    views.push_back({buffer.size(), name.size(), e->d_type});
    buffer += name;
  }
  closedir(dir);
  const std::string_view all(buffer);
  const auto rest = [&](const Key& k) {
    // Equal keys: both names are eight bytes long at least, and equal so far.
    const View& v = views[k.view];
    return all.substr(v.offset + 8, v.length - 8);
  };
  std::sort(keys.begin(), keys.end(),
            [&](const Key& a, const Key& b) { return a.first8 != b.first8 ? a.first8 < b.first8 : rest(a) < rest(b); });
  read.names.reserve(views.size());
  read.types.reserve(views.size());
  for (const Key& k : keys) {
    const View& v = views[k.view];
    read.names.emplace_back(all.substr(v.offset, v.length));
    read.types.push_back(v.type);
  }
  return true;
}

// True when a read found exactly the present entries of `names`, of the same types.
bool sameNames(const DirectoryNames& names, const ReadNames& read) {
  std::size_t j = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!names.present(i)) continue;
    if (j == read.names.size() || read.names[j] != names.hostName(i) || read.types[j] != names.types[i]) return false;
    ++j;
  }
  return j == read.names.size();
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
  ReadNames read;
  ++c.reads;
  if (!readEntries(hostDir, read)) return nullptr;
  if (e != nullptr && e->watch >= 0) {
    e->watchFollowed = true;
    e->awaited.clear();
  }
  if (e == nullptr) {
    e = &c.directories[hostDir];
    c.recent = e;
  }
  if (e->names != nullptr && e->names->identity == identityOf(st) && sameNames(*e->names, read)) {
    // Read again only to be sure (young names): the table stands as it is.
    stampTimes(*e->names, st, at);
    e->lookIndex = none;
    confirm(*e, at);
    return e->names;
  }
  // A new read starts from the run's table, so that the names handed out stay.
  auto next = e->names != nullptr ? std::make_shared<DirectoryNames>(*e->names) : std::make_shared<DirectoryNames>();
  next->hostDir = hostDir;
  rebuild(*next, e->names.get(), std::move(read));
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

void noteHandedOut(const DirectoryNames& names, std::size_t index, const struct stat& seen, const ListedFile& look) {
  CachedDirectory* e = cachedFor(names.hostDir);
  if (e == nullptr || e->names == nullptr) return;
  const std::size_t i = currentIndex(*e, names, index);
  if (i == none) return;
  e->names->listed[i] = look;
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

void noteGeneration(const DirectoryNames& names, std::size_t index, const ListedFile& opened) {
  if (!opened.hasGeneration) return;
  CachedDirectory* e = cachedFor(names.hostDir);
  if (e == nullptr || e->names == nullptr) return;
  const std::size_t i = currentIndex(*e, names, index);
  if (i == none || e->names->listed[i] == ListedFile{}) return;
  // Should the name have led to another file at the open than at the look,
  // the two halves belong to different files and match neither: safe.
  e->names->listed[i].hasGeneration = true;
  e->names->listed[i].generation = opened.generation;
}

const ListedFile* listedFile(const DirectoryNames& names, std::size_t index) {
  CachedDirectory* e = cachedFor(names.hostDir);
  if (e == nullptr || e->names == nullptr) return nullptr;
  const std::size_t i = currentIndex(*e, names, index);
  if (i == none || e->names->listed[i] == ListedFile{}) return nullptr;
  return &e->names->listed[i];
}

void noteRewritten(const std::string& hostPath, const struct stat& now) {
  const auto slash = hostPath.rfind('/');
  if (slash == std::string::npos) return;
  const std::string hostDir = slash == 0 ? std::string("/") : hostPath.substr(0, slash);
  CachedDirectory* e = cachedFor(hostDir);
  if (e == nullptr || e->names == nullptr) return;
  const std::size_t i = findHostName(e->names->table, hostPath.substr(slash + 1));
  if (i == none) return;
  ListedFile& listed = e->names->listed[i];
  if (listed.id == identityOf(now)) listed.changeNs = nanoseconds(now.st_ctim);
}

ListedFile listedLook(const struct stat& st) {
  ListedFile look;
  look.id = identityOf(st);
  look.changeNs = nanoseconds(st.st_ctim);
  return look;
}

bool statWithBirth(int directoryFd, const char* path, int flags, struct stat& st, ListedFile& look) {
  struct statx x {};
  if (::statx(directoryFd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &x) != 0) return false;
  st = {};
  st.st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
  st.st_ino = x.stx_ino;
  st.st_mode = x.stx_mode;
  st.st_nlink = x.stx_nlink;
  st.st_uid = x.stx_uid;
  st.st_gid = x.stx_gid;
  st.st_rdev = makedev(x.stx_rdev_major, x.stx_rdev_minor);
  st.st_size = static_cast<off_t>(x.stx_size);
  st.st_blksize = static_cast<blksize_t>(x.stx_blksize);
  st.st_blocks = static_cast<blkcnt_t>(x.stx_blocks);
  const auto time = [](const statx_timestamp& t) { return timespec{t.tv_sec, static_cast<long>(t.tv_nsec)}; };
  st.st_atim = time(x.stx_atime);
  st.st_mtim = time(x.stx_mtime);
  st.st_ctim = time(x.stx_ctime);
  look = listedLook(st);
  if ((x.stx_mask & STATX_BTIME) != 0) {
    look.hasBirth = true;
    look.birthNs = nanoseconds(time(x.stx_btime));
  }
  return true;
}

void addGeneration(ListedFile& look, int fd) {
  int generation = 0;
  if (::ioctl(fd, FS_IOC_GETVERSION, &generation) != 0) return;
  look.hasGeneration = true;
  look.generation = static_cast<std::uint32_t>(generation);
}

bool isSameListedFile(const ListedFile& listed, const ListedFile& now) {
  if (listed.id != now.id || listed.id == FileId{}) return false;
  bool told = false;
  if (listed.hasGeneration && now.hasGeneration) {
    if (listed.generation != now.generation) return false;
    told = true;
  }
  if (listed.hasBirth && now.hasBirth) {
    if (listed.birthNs != now.birthNs) return false;
    told = true;
  }
  return told || listed.changeNs == now.changeNs;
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
  if (canAddName(current.table)) {
    // Whoever still holds these names keeps them as they are, positions included.
    if (e->names.use_count() > 1) e->names = std::make_shared<DirectoryNames>(current);
    addEntry(*e->names, hostName, type);
  } else {
    ReadNames read;
    read.names.reserve(current.size() + 1);
    read.types.reserve(current.size() + 1);
    for (std::size_t i = 0; i < current.size(); ++i) {
      if (!current.present(i)) continue;
      read.names.push_back(current.hostName(i));
      read.types.push_back(current.types[i]);
    }
    const auto at = std::lower_bound(read.names.begin(), read.names.end(), hostName);
    read.types.insert(read.types.begin() + (at - read.names.begin()), type);
    read.names.insert(at, hostName);
    auto next = std::make_shared<DirectoryNames>(current);
    rebuild(*next, &current, std::move(read));
    e->names = std::move(next);
  }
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
  e->names->listed[i] = ListedFile{};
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
