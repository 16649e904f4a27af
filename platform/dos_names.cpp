// 8.3 names and aliases of host names, and the per-directory name cache.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <list>
#include <unordered_set>

#include "platform/cp437.h"
#include "platform/dos_internal.h"

namespace dos::detail {

namespace {

// Characters DOS allows in a name besides letters and digits.
bool isShortNamePunctuation(unsigned char c) {
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Characters DOS does not allow in a name at all.
bool isForbidden(unsigned char c) {
  if (c < 0x20 || c == 0x7F) return true;
  return std::string_view("\"*+,/:;<=>?[\\]|").find(static_cast<char>(c)) != std::string_view::npos;
}

// CP437 letters kept in an alias; other non-ASCII characters become '_'.
bool isCp437Letter(unsigned char c) { return (c >= 0x80 && c <= 0xA5) || c == 0xE1; }

std::string asciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Base and extension an alias is made from: CP437, upper case, no spaces,
// no leading dots, the extension after the last dot, forbidden characters as '_'.
void aliasBasis(std::string_view hostName, std::string& base, std::string& ext) {
  std::string s;
  for (const char ch : cp437::fromUtf8(hostName, '_')) {
    auto c = static_cast<unsigned char>(ch);
    if (c == ' ') continue;
    if (c >= 0x80 && !isCp437Letter(c)) c = '_';
    if (c != '.' && isForbidden(c)) c = '_';
    s += static_cast<char>(upperByte(c));
  }
  const std::size_t first = s.find_first_not_of('.');
  s.erase(0, first == std::string::npos ? s.size() : first);
  const std::size_t lastDot = s.rfind('.');
  if (lastDot == std::string::npos) {
    base = s;
    ext.clear();
  } else {
    base = s.substr(0, lastDot);
    ext = s.substr(lastDot + 1, 3);
  }
  std::erase(base, '.');
  if (base.empty()) base.assign(1, '_');
}

std::uint64_t hashOf(std::string_view key) {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a: the keys are short
  for (const char c : key) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h ^ (h >> 29);
}

// The DOS names of a sorted directory, which of them are aliases, and the index of them.
void assignInto(const std::vector<std::string>& names, std::vector<std::string>& result,
                std::vector<unsigned char>& aliased, NameIndex& index) {
  const std::size_t count = names.size();
  result.assign(count, std::string());
  aliased.assign(count, 1);

  // A valid 8.3 name is its own DOS name unless another name shares it
  // case-insensitively. Only valid names can (case keeps length and
  // characters), and only where one of the two has lower-case letters.
  std::vector<unsigned char> lower(count, 0);
  std::size_t lowered = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!isValidShortName(names[i])) continue;
    result[i] = asciiUpper(names[i]);
    aliased[i] = 0;
    if (result[i] != names[i]) {
      lower[i] = 1;
      ++lowered;
    }
  }
  if (lowered != 0) {
    NameIndex sameUpper;
    sameUpper.reserve(lowered);
    for (std::size_t i = 0; i < count; ++i) {
      if (lower[i] == 0) continue;
      if (const std::size_t other = sameUpper.insert(result, i); other != NameIndex::none)
        aliased[other] = aliased[i] = 1;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (lower[i] != 0 || result[i].empty()) continue;
      if (const std::size_t other = sameUpper.find(result, result[i]); other != NameIndex::none)
        aliased[other] = aliased[i] = 1;
    }
  }
  index.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (aliased[i] != 0)
      result[i].clear();
    else
      index.insert(result, i);
  }

  // Numbers go on per prefix, so a tenth alias gets ~10 with a shorter prefix.
  std::unordered_map<std::string, unsigned long> nextNumber;
  std::string base, ext;
  for (std::size_t i = 0; i < count; ++i) {
    if (aliased[i] == 0) continue;
    aliasBasis(names[i], base, ext);
    const std::string key = base.substr(0, 6) + "." + ext;
    unsigned long& number = nextNumber[key];
    if (number == 0) number = 1;
    std::string candidate;
    for (;; ++number) {
      const std::string digits = std::to_string(number);
      const std::size_t room = digits.size() < 7 ? 7 - digits.size() : 0;
      candidate = base.substr(0, std::min(room, base.size())) + "~" + digits;
      if (!ext.empty()) candidate += "." + ext;
      if (index.find(result, candidate) == NameIndex::none) break;
    }
    ++number;
    result[i] = std::move(candidate);
    index.insert(result, i);
  }
}

std::int64_t nanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

std::int64_t now() {
  timespec t {};
  clock_gettime(CLOCK_REALTIME, &t);
  return nanoseconds(t);
}

// A change within the file system's timestamp granularity of a read can
// leave the directory's times as they were. Whole seconds hint at a coarse
// file system (FAT keeps 2 s).
std::int64_t granularityOf(std::int64_t timeNs) {
  return timeNs % 1'000'000'000 == 0 ? 2'000'000'000 : 20'000'000;
}

bool sameDirectoryAsRead(const DirectoryNames& names, const struct stat& st) {
  return names.modifiedNs == nanoseconds(st.st_mtim) && names.changedNs == nanoseconds(st.st_ctim) &&
         names.device == st.st_dev && names.inode == st.st_ino;
}

std::shared_ptr<DirectoryNames> readDirectory(const std::string& hostDir, const struct stat& st) {
  DIR* dir = opendir(hostDir.c_str());
  if (dir == nullptr) return nullptr;
  // The names go into one buffer first and are sorted as views of it: cheaper
  // to move than strings.
  struct Read {
    std::size_t offset;
    std::size_t length;
    unsigned char type;
  };
  std::string buffer;
  std::vector<Read> read;
  while (const dirent* e = readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    read.push_back({buffer.size(), name.size(), e->d_type});
    buffer += name;
  }
  closedir(dir);
  struct View {
    std::string_view name;
    unsigned char type;
  };
  std::vector<View> sorted;
  sorted.reserve(read.size());
  for (const Read& r : read) sorted.push_back({std::string_view(buffer).substr(r.offset, r.length), r.type});
  std::sort(sorted.begin(), sorted.end(), [](const View& a, const View& b) { return a.name < b.name; });

  auto names = std::make_shared<DirectoryNames>();
  names->hostNames.reserve(sorted.size());
  names->types.reserve(sorted.size());
  for (const View& v : sorted) {
    names->hostNames.emplace_back(v.name);
    names->types.push_back(v.type);
  }
  assignInto(names->hostNames, names->dosNames, names->aliased, names->byDosName);
  for (std::size_t i = 0; i < names->hostNames.size(); ++i) {
    if (names->aliased[i] == 0) continue;
    names->longNames.push_back(upperDos(hostNameToCp437(names->hostNames[i])));
    names->longNameEntries.push_back(i);
  }
  names->byLongName.reserve(names->longNames.size());
  for (std::size_t k = 0; k < names->longNames.size(); ++k) names->byLongName.insert(names->longNames, k);
  names->modifiedNs = nanoseconds(st.st_mtim);
  names->changedNs = nanoseconds(st.st_ctim);
  names->readNs = now();
  const std::int64_t lastChange = std::max(names->modifiedNs, names->changedNs);
  names->settledNs = lastChange + granularityOf(lastChange);
  names->device = st.st_dev;
  names->inode = st.st_ino;
  return names;
}

// One cached directory and when its names were last confirmed against the disk.
struct CachedDirectory {
  std::string hostDir;
  std::shared_ptr<const DirectoryNames> names;
  std::uint64_t walk = 0;       // the search walk in which they were confirmed
  std::int64_t trustedNs = 0;   // until when that walk may use them unconfirmed
};

// A small cache: the programs work in a handful of directories at a time.
struct NameCache {
  static constexpr std::size_t capacity = 16;
  std::list<CachedDirectory> entries;  // most recent first
  std::uint64_t walk = 0;              // the latest search walk
  std::uint64_t reads = 0;             // directory reads made
  std::weak_ptr<const SearchState> walkSearch;  // its search, while it goes on
};

NameCache& nameCache() {
  static NameCache cache;
  return cache;
}

// How long a search walk uses the names it confirmed without looking again:
// short, so that a walk held up (a paused listing) soon sees changes made meanwhile.
constexpr std::int64_t walkTrustNs = 100'000'000;

bool trustedInWalk(const NameCache& cache, const CachedDirectory& entry, std::int64_t at) {
  return entry.walk == cache.walk && at < entry.trustedNs && !cache.walkSearch.expired();
}

bool isYoung(const DirectoryNames& names) { return names.readNs <= names.settledNs; }

void confirm(const NameCache& cache, CachedDirectory& entry, std::int64_t at) {
  entry.walk = cache.walk;
  // Young names are used only until their window has passed; then they are read once more.
  entry.trustedNs = at + walkTrustNs;
  if (isYoung(*entry.names)) entry.trustedNs = std::min(entry.trustedNs, entry.names->settledNs);
}

}  // namespace

unsigned char upperByte(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  switch (c) {
    case 0x81: return 0x9A;  // u umlaut
    case 0x82: return 0x90;  // e acute
    case 0x84: return 0x8E;  // a umlaut
    case 0x86: return 0x8F;  // a ring
    case 0x87: return 0x80;  // c cedilla
    case 0x91: return 0x92;  // ae
    case 0x94: return 0x99;  // o umlaut
    case 0xA4: return 0xA5;  // n tilde
    default: return c;
  }
}

std::string upperDos(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(upperByte(static_cast<unsigned char>(c)));
  return out;
}

bool isValidShortName(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  auto allowed = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char ch) {
      const auto c = static_cast<unsigned char>(ch);
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
             isShortNamePunctuation(c);
    });
  };
  return allowed(base) && allowed(ext);
}

std::string hostNameToCp437(std::string_view hostName) { return cp437::fromUtf8(hostName, '_'); }

void NameIndex::reserve(std::size_t keys) {
  std::size_t size = 16;
  while (size < keys * 2) size *= 2;
  slots.assign(size, 0);
  count = 0;
}

std::size_t NameIndex::find(const std::vector<std::string>& keys, std::string_view key) const {
  if (slots.empty()) return none;
  const std::size_t mask = slots.size() - 1;
  for (std::size_t slot = hashOf(key) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t entry = slots[slot];
    if (entry == 0) return none;
    if (keys[entry - 1] == key) return entry - 1;
  }
}

std::size_t NameIndex::insert(const std::vector<std::string>& keys, std::size_t position) {
  if ((count + 1) * 2 > slots.size()) {
    // Kept at most half full, so that probes stay short and always end.
    std::vector<std::uint32_t> held;
    held.reserve(count);
    for (const std::uint32_t entry : slots)
      if (entry != 0) held.push_back(entry);
    reserve(count + 1);
    for (const std::uint32_t entry : held) insert(keys, entry - 1);
  }
  const std::size_t mask = slots.size() - 1;
  const std::string& key = keys[position];
  for (std::size_t slot = hashOf(key) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t entry = slots[slot];
    if (entry == 0) {
      slots[slot] = static_cast<std::uint32_t>(position + 1);
      ++count;
      return none;
    }
    if (keys[entry - 1] == key) return entry - 1;
  }
}

std::vector<std::string> assignShortNames(const std::vector<std::string>& names) {
  std::vector<std::string> result;
  std::vector<unsigned char> aliased;
  NameIndex index;
  assignInto(names, result, aliased, index);
  return result;
}

std::size_t dosNameIndex(const DirectoryNames& names, std::string_view dosName) {
  // Names are mostly asked for in the order of the directory (a lister opening
  // what a search hands out): the entries after the last one found come first.
  const std::size_t count = names.dosNames.size();
  for (std::size_t i = names.lastFound, end = std::min(count, names.lastFound + 3); i < end; ++i)
    if (names.dosNames[i] == dosName) return names.lastFound = i;
  const std::size_t i = names.byDosName.find(names.dosNames, dosName);
  if (i != NameIndex::none) names.lastFound = i;
  return i;
}

std::size_t longNameIndex(const DirectoryNames& names, std::string_view upperLongName) {
  const std::size_t k = names.byLongName.find(names.longNames, upperLongName);
  std::size_t first = k == NameIndex::none ? NameIndex::none : names.longNameEntries[k];
  // Own names are not in the long-name index: an own name is its long name upper-cased.
  const std::size_t own = names.byDosName.find(names.dosNames, upperLongName);
  if (own != NameIndex::none && names.aliased[own] == 0) first = std::min(first, own);
  return first;
}

std::shared_ptr<const DirectoryNames> directoryNames(const std::string& hostDir, NameCheck check) {
  NameCache& cache = nameCache();
  auto it = cache.entries.begin();
  while (it != cache.entries.end() && it->hostDir != hostDir) ++it;
  if (it != cache.entries.end() && check == NameCheck::usual && trustedInWalk(cache, *it, coarseNow())) {
    if (it != cache.entries.begin()) cache.entries.splice(cache.entries.begin(), cache.entries, it);
    return cache.entries.front().names;
  }
  const std::int64_t at = now();
  struct stat st {};
  if (stat(hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  if (it != cache.entries.end()) {
    const DirectoryNames& names = *it->names;
    // Young names are kept while their window lasts, but they cannot explain a
    // miss: the name may have been made within the tick of the read.
    const bool usable = sameDirectoryAsRead(names, st) &&
                        (!isYoung(names) || (check == NameCheck::usual && at <= names.settledNs));
    if (usable) {
      cache.entries.splice(cache.entries.begin(), cache.entries, it);
      confirm(cache, cache.entries.front(), at);
      return cache.entries.front().names;
    }
    cache.entries.erase(it);
  }
  auto names = readDirectory(hostDir, st);
  ++cache.reads;
  if (names == nullptr) return nullptr;
  cache.entries.push_front(CachedDirectory{hostDir, std::move(names)});
  confirm(cache, cache.entries.front(), at);
  if (cache.entries.size() > NameCache::capacity) cache.entries.pop_back();
  return cache.entries.front().names;
}

std::uint64_t directoryReads() { return nameCache().reads; }

std::int64_t coarseNow() {
  timespec t {};
  clock_gettime(CLOCK_REALTIME_COARSE, &t);
  return nanoseconds(t);
}

void beginSearchWalk() {
  NameCache& cache = nameCache();
  ++cache.walk;
  cache.walkSearch.reset();
}

void keepSearchWalk(const std::shared_ptr<const SearchState>& search) { nameCache().walkSearch = search; }

int walkDirectoryFd(const DirectoryNames& names, std::string_view hostName, const struct stat** seen) {
  // Long enough for the caller's own work between the search step and the open; short against change.
  constexpr std::int64_t freshNs = 10'000'000;
  *seen = nullptr;
  const auto search = nameCache().walkSearch.lock();
  // The same directory, though its names may have been read again since the search began.
  if (search == nullptr || search->names->device != names.device || search->names->inode != names.inode) return -1;
  if (search->directoryFd >= 0 && search->shownIndex != SearchState::noEntry &&
      search->names->hostNames[search->shownIndex] == hostName && coarseNow() - search->shownNs <= freshNs)
    *seen = &search->shownStat;
  return search->directoryFd;
}

void forgetDirectory(const std::string& hostDir) {
  std::erase_if(nameCache().entries, [&](const CachedDirectory& e) { return e.hostDir == hostDir; });
}

void forgetAllDirectories() { nameCache().entries.clear(); }

std::size_t findHostName(const DirectoryNames& names, std::string_view hostName) {
  const auto it = std::lower_bound(names.hostNames.begin(), names.hostNames.end(), hostName,
                                   [](const std::string& a, std::string_view b) { return a < b; });
  if (it == names.hostNames.end() || *it != hostName) return static_cast<std::size_t>(-1);
  return static_cast<std::size_t>(it - names.hostNames.begin());
}

std::string dosNameIn(const std::string& hostDir, std::string_view hostName) {
  const auto names = directoryNames(hostDir);
  if (names == nullptr) return {};
  const std::size_t i = findHostName(*names, hostName);
  return i == static_cast<std::size_t>(-1) ? std::string() : names->dosNames[i];
}

std::size_t lookup(const DirectoryNames& names, std::string_view dosComponent) {
  constexpr auto none = static_cast<std::size_t>(-1);
  std::string key = upperDos(dosComponent);
  // "NAME." is DOS for a name without extension.
  if (key.size() > 1 && key.back() == '.' && key != "..") key.pop_back();
  if (const std::size_t i = dosNameIndex(names, key); i != none) return i;
  // The spelling the user typed, where it exists.
  for (const auto& [spelling, typedKey] : state().typedNames) {
    if (typedKey != key) continue;
    if (const std::size_t i = findHostName(names, spelling); i != none) return i;
  }
  // A long host name written out in full.
  return longNameIndex(names, upperDos(dosComponent));
}

std::string newHostName(std::string_view dosComponent) {
  const std::string key = upperDos(dosComponent);
  for (const auto& [spelling, typedKey] : state().typedNames)
    if (typedKey == key) return spelling;
  return cp437::toUtf8(dosComponent);
}

}  // namespace dos::detail
