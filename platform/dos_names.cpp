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

std::int64_t mtimeNs(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::shared_ptr<DirectoryNames> readDirectory(const std::string& hostDir, const struct stat& st) {
  DIR* dir = opendir(hostDir.c_str());
  if (dir == nullptr) return nullptr;
  auto names = std::make_shared<DirectoryNames>();
  while (const dirent* e = readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    names->hostNames.emplace_back(name);
  }
  closedir(dir);
  std::sort(names->hostNames.begin(), names->hostNames.end());
  names->dosNames = assignShortNames(names->hostNames);
  names->byDosName.reserve(names->hostNames.size());
  names->byLongName.reserve(names->hostNames.size());
  for (std::size_t i = 0; i < names->hostNames.size(); ++i) {
    names->byDosName.emplace(names->dosNames[i], i);
    names->byLongName.emplace(upperDos(hostNameToCp437(names->hostNames[i])), i);
  }
  names->modifiedNs = mtimeNs(st);
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  names->readNs = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  names->device = st.st_dev;
  names->inode = st.st_ino;
  return names;
}

// A small cache: the programs work in a handful of directories at a time.
struct NameCache {
  static constexpr std::size_t capacity = 16;
  std::list<std::pair<std::string, std::shared_ptr<const DirectoryNames>>> entries;  // most recent first
};

NameCache& nameCache() {
  static NameCache cache;
  return cache;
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

std::vector<std::string> assignShortNames(const std::vector<std::string>& names) {
  std::vector<std::string> result(names.size());
  std::unordered_map<std::string, int> sameUpper;
  for (const auto& n : names) ++sameUpper[asciiUpper(n)];

  std::unordered_set<std::string> taken;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!isValidShortName(names[i])) continue;
    std::string upper = asciiUpper(names[i]);
    if (sameUpper[upper] != 1) continue;
    taken.insert(upper);
    result[i] = std::move(upper);
  }

  // Numbers go on per prefix, so a tenth alias gets ~10 with a shorter prefix.
  std::unordered_map<std::string, unsigned long> nextNumber;
  std::string base, ext;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!result[i].empty()) continue;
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
      if (!taken.contains(candidate)) break;
    }
    ++number;
    taken.insert(candidate);
    result[i] = std::move(candidate);
  }
  return result;
}

std::shared_ptr<const DirectoryNames> directoryNames(const std::string& hostDir, bool fresh) {
  struct stat st {};
  if (stat(hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  NameCache& cache = nameCache();
  for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
    if (it->first != hostDir) continue;
    const auto& names = *it->second;
    // A change within the file system's timestamp granularity of the read
    // would leave the mtime as it was: such a read is not trusted. Whole
    // seconds hint at a coarse file system (FAT keeps 2 s).
    const std::int64_t granularity = names.modifiedNs % 1'000'000'000 == 0 ? 2'000'000'000 : 20'000'000;
    const bool settled = names.readNs - names.modifiedNs > granularity;
    if (!fresh && settled && names.modifiedNs == mtimeNs(st) && names.device == st.st_dev &&
        names.inode == st.st_ino) {
      cache.entries.splice(cache.entries.begin(), cache.entries, it);
      return cache.entries.front().second;
    }
    cache.entries.erase(it);
    break;
  }
  auto names = readDirectory(hostDir, st);
  if (names == nullptr) return nullptr;
  cache.entries.emplace_front(hostDir, names);
  if (cache.entries.size() > NameCache::capacity) cache.entries.pop_back();
  return names;
}

void forgetDirectory(const std::string& hostDir) {
  std::erase_if(nameCache().entries, [&](const auto& e) { return e.first == hostDir; });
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
  if (const auto it = names.byDosName.find(key); it != names.byDosName.end()) return it->second;
  // The spelling the user typed, where it exists.
  for (const auto& [spelling, typedKey] : state().typedNames) {
    if (typedKey != key) continue;
    if (const std::size_t i = findHostName(names, spelling); i != none) return i;
  }
  // A long host name written out in full.
  if (const auto it = names.byLongName.find(upperDos(dosComponent)); it != names.byLongName.end())
    return it->second;
  return none;
}

std::string newHostName(std::string_view dosComponent) {
  const std::string key = upperDos(dosComponent);
  for (const auto& [spelling, typedKey] : state().typedNames)
    if (typedKey == key) return spelling;
  return cp437::toUtf8(dosComponent);
}

}  // namespace dos::detail
