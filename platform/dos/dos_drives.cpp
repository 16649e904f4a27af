// The drive table: mounts, the current drive, per-drive current directories,
// free space and serial numbers.
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/dos/dos_internal.h"
#include "platform/program/program.h"

namespace dos {

namespace detail {

State& state() {
  static State s;
  return s;
}

std::string workingDirectory() {
  // Allocated to fit: a working directory deeper than PATH_MAX is still known.
  char* cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) return {};
  std::string result(cwd);
  std::free(cwd);
  return result;
}

namespace {

char upperLetter(char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

// An absolute host directory without ".", "..", doubled or trailing "/"; "" when not absolute.
std::string normaliseRoot(std::string_view path) {
  if (path.empty() || path[0] != '/') return {};
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    const std::size_t start = i;
    while (i < path.size() && path[i] != '/') ++i;
    const std::string_view p = path.substr(start, i - start);
    if (p.empty() || p == ".") continue;
    if (p == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.emplace_back(p);
  }
  return joinHost("/", parts);
}

std::string realOrSame(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string result(real);
  std::free(real);
  return result;
}

bool inside(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  return path == root ||
         (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

std::vector<std::string> componentsBelow(const std::string& path, const std::string& root) {
  return splitHostComponents(std::string_view(path).substr(root == "/" ? 0 : root.size()));
}

// Places the current drive and each drive's current directory from the working directory.
void placeWorkingDirectory() {
  State& s = state();
  const std::string cwd = workingDirectory();
  int best = -1;
  std::size_t bestLength = 0;
  for (int i = 0; i < 26; ++i) {
    Drive& d = s.drives[static_cast<std::size_t>(i)];
    d.current.clear();
    if (!d.mounted || cwd.empty() || !inside(cwd, d.realRoot)) continue;
    d.current = componentsBelow(cwd, d.realRoot);
    if (best == -1 || (best != 2 && (i == 2 || d.realRoot.size() > bestLength))) {
      best = i;
      bestLength = d.realRoot.size();
    }
  }
  if (best == -1) best = s.drives[2].mounted || s.mountList.empty() ? 2 : s.mountList.front().letter - 'A';
  s.currentDrive = best;
}

void setMounts(const std::vector<Mount>& mounts) {
  State& s = state();
  s.drives = {};
  s.mountList.clear();
  for (const Mount& m : mounts) {
    const char letter = upperLetter(m.letter);
    const std::string root = normaliseRoot(m.root);
    if (letter < 'A' || letter > 'Z' || root.empty()) continue;
    Drive& d = s.drives[static_cast<std::size_t>(letter - 'A')];
    d.mounted = true;
    d.root = root;
    d.realRoot = realOrSame(root);
  }
  for (int i = 0; i < 26; ++i) {
    const Drive& d = s.drives[static_cast<std::size_t>(i)];
    if (d.mounted) s.mountList.push_back(Mount{static_cast<char>('A' + i), d.root});
  }
  forgetAllDirectories();
  placeWorkingDirectory();
}

// What is wrong with one ORVEX_DRIVES entry ("" when nothing is): it must be
// a letter not given before, "=" and the absolute path of an existing directory.
std::string driveSettingFault(std::string_view entry, std::string_view earlierLetters) {
  const char letter = entry.empty() ? '\0' : upperLetter(entry[0]);
  if (letter < 'A' || letter > 'Z' || entry.size() < 3 || entry[1] != '=' || entry[2] != '/')
    return "not a drive letter, \"=\" and an absolute path";
  if (earlierLetters.find(letter) != std::string_view::npos) return "drive given twice";
  if (!isDirectory(std::string(entry.substr(2)))) return "not an existing directory";
  return {};
}

// Adds the mounts of an ORVEX_DRIVES list; an entry that cannot be right ends
// the program before anything else is done.
void addDriveSettings(std::string_view list, std::vector<Mount>& mounts) {
  std::string letters;
  std::size_t i = 0;
  while (i <= list.size()) {
    std::size_t end = list.find(':', i);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view entry = list.substr(i, end - i);
    i = end + 1;
    if (entry.empty()) continue;  // "D=/x:" or an empty setting: nothing to mount
    const std::string fault = driveSettingFault(entry, letters);
    if (!fault.empty()) throw ProgramExit{1, "Invalid ORVEX_DRIVES entry: " + std::string(entry) + " (" + fault + ")"};
    const char letter = upperLetter(entry[0]);
    letters += letter;
    std::erase_if(mounts, [&](const Mount& m) { return m.letter == letter; });
    mounts.push_back(Mount{letter, std::string(entry.substr(2))});
  }
}

const Drive* driveFor(int number) {  // 0 = default, 1 = A
  const State& s = state();
  const int index = number == 0 ? s.currentDrive : number - 1;
  if (index < 0 || index >= 26) return nullptr;
  const Drive& d = s.drives[static_cast<std::size_t>(index)];
  return d.mounted ? &d : nullptr;
}

}  // namespace

namespace {

// The time zone the C library converts with, as far as tzset leaves a trace.
struct ZoneMark {
  const char* standardName = nullptr;
  const char* summerName = nullptr;
  long offset = 0;
  int summer = 0;
  bool operator==(const ZoneMark&) const = default;
};

ZoneMark currentZoneMark() { return ZoneMark{tzname[0], tzname[1], timezone, daylight}; }

// The last conversion. The entries of a directory often come in runs of one
// time (files made together), and a local-time conversion is costly.
struct LastTimeDate {
  bool valid = false;
  std::int64_t seconds = 0;
  ZoneMark zone;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
};

void convertTimeDate(std::int64_t seconds, std::uint16_t& time, std::uint16_t& date) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm tm {};
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) {
    time = 0;
    date = (1 << 5) | 1;
    return;
  }
  if (tm.tm_year > 207) {  // the date word ends with 2107
    time = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
    date = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
    return;
  }
  time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  date = static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

}  // namespace

void dosTimeDate(std::int64_t seconds, std::uint16_t& time, std::uint16_t& date) {
  static LastTimeDate last;
  // Kept only while the zone stays the one it was worked out in (tests and
  // callers of tzset may change it).
  if (last.valid && last.seconds == seconds && last.zone == currentZoneMark()) {
    time = last.time;
    date = last.date;
    return;
  }
  convertTimeDate(seconds, time, date);
  last = LastTimeDate{true, seconds, currentZoneMark(), time, date};
}

FreeSpace clusterArithmetic(std::uint64_t freeBytes, std::uint64_t blockSize) {
  constexpr std::uint64_t limit = 0xFFFF;
  FreeSpace result;
  if (freeBytes >= limit * limit * limit) {
    result.sectorsPerCluster = result.freeClusters = result.bytesPerSector = 0xFFFF;
    return result;
  }
  // Sector size: the block size where it fits, larger only when the free space needs it.
  std::uint64_t sector = blockSize;
  while (sector > limit) sector /= 2;
  if (sector == 0) sector = 512;
  sector = std::max(sector, (freeBytes + limit * limit - 1) / (limit * limit));
  sector = std::min(sector, limit);
  // At most 0xFFFF * 0xFFFF, so the search divides in 32 bits.
  const auto sectors = static_cast<std::uint32_t>(freeBytes / sector);
  std::uint64_t bestProduct = 0, bestSpc = 1, bestClusters = 0;
  // From the fewest sectors per cluster that fit the free space in 0xFFFF
  // clusters up to a cluster as large as the free space. Over a run of
  // sectors per cluster that give the same number of clusters the product
  // grows with them: only the last of each run can be the closest (the first
  // of equal products is taken), so the search goes from run to run.
  const std::uint32_t lowest = std::max<std::uint32_t>(1, static_cast<std::uint32_t>((sectors + limit - 1) / limit));
  const auto highest = static_cast<std::uint32_t>(std::min<std::uint64_t>(limit, sectors));
  for (std::uint32_t spc = lowest; spc <= highest;) {
    const std::uint32_t clusters = sectors / spc;  // at most 0xFFFF from `lowest` on
    const std::uint32_t runEnd = std::min(highest, sectors / clusters);
    if (std::uint64_t{clusters} * runEnd > bestProduct) {
      bestProduct = std::uint64_t{clusters} * runEnd;
      bestSpc = runEnd;
      bestClusters = clusters;
      if (bestProduct == sectors) break;
    }
    spc = runEnd + 1;
  }
  result.sectorsPerCluster = static_cast<std::uint16_t>(bestSpc);
  result.freeClusters = static_cast<std::uint16_t>(bestClusters);
  result.bytesPerSector = static_cast<std::uint16_t>(sector);
  return result;
}

}  // namespace detail

using detail::state;

void initialise() {
  // An over-limit write must fail with EFBIG, not kill the program.
  signal(SIGXFSZ, SIG_IGN);
  std::vector<Mount> mounts;
  const char* home = std::getenv("HOME");
  // A home of "/" is the whole file system, which Z: already is.
  if (home != nullptr && home[0] == '/' && std::string_view(home).find_first_not_of('/') != std::string_view::npos)
    mounts.push_back(Mount{'C', home});
  mounts.push_back(Mount{'Z', "/"});
  if (const char* extra = std::getenv("ORVEX_DRIVES")) detail::addDriveSettings(extra, mounts);
  state().typedNames.clear();
  state().hostWords.clear();
  detail::setMounts(mounts);
}

void mountDrives(const std::vector<Mount>& mounts) { detail::setMounts(mounts); }

const std::vector<Mount>& mounts() { return state().mountList; }

int currentDrive() { return state().currentDrive; }

int selectDrive(int drive) {
  auto& s = state();
  if (drive < 0 || drive >= 26) return s.currentDrive;
  detail::Drive& d = s.drives[static_cast<std::size_t>(drive)];
  if (!d.mounted) return s.currentDrive;
  if (chdir(detail::joinHost(d.root, d.current).c_str()) != 0) {
    if (chdir(d.root.c_str()) != 0) return s.currentDrive;
    d.current.clear();
  }
  s.currentDrive = drive;
  return drive;
}

int currentDirectory(int drive, std::string& path) {
  const detail::Drive* d = detail::driveFor(drive);
  if (d == nullptr) return invalidDrive;
  path.clear();
  for (std::size_t i = 0; i < d->current.size(); ++i) {
    if (i > 0) path += '\\';
    std::string name = detail::dosNameIn(detail::joinHost(d->root, d->current, i), d->current[i]);
    path += name.empty() ? detail::upperDos(detail::hostNameToCp437(d->current[i])) : name;
  }
  return ok;
}

int changeDirectory(std::string_view path) {
  detail::Resolved r;
  if (const int e = detail::resolve(path, r); e != ok) return e;
  std::string directory, last;
  detail::splitLast(path, directory, last);
  if (directory.empty() && last.empty()) return pathNotFound;
  struct stat st {};
  if (!r.exists || stat(r.hostPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return pathNotFound;
  auto& s = state();
  if (r.drive == s.currentDrive) {
    if (chdir(r.hostPath.c_str()) != 0) return detail::errorFromErrno(errno);
  } else if (access(r.hostPath.c_str(), X_OK) != 0) {
    return detail::errorFromErrno(errno);
  }
  s.drives[static_cast<std::size_t>(r.drive)].current = r.components;
  return ok;
}

FreeSpace freeSpace(int drive) {
  const detail::Drive* d = detail::driveFor(drive);
  if (d == nullptr) return FreeSpace{};
  struct statvfs vfs {};
  if (statvfs(d->root.c_str(), &vfs) != 0) return detail::clusterArithmetic(0, 512);
  const std::uint64_t block = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
  const std::uint64_t available = static_cast<std::uint64_t>(vfs.f_bavail);
  const std::uint64_t bytes = block != 0 && available > UINT64_MAX / block ? UINT64_MAX : available * block;
  return detail::clusterArithmetic(bytes, block);
}

int volumeSerial(int drive, std::uint32_t& serial) {
  const detail::Drive* d = detail::driveFor(drive);
  if (d == nullptr) return invalidDrive;
  struct statfs fs {};
  if (statfs(d->root.c_str(), &fs) != 0) return detail::errorFromErrno(errno);
  int halves[2];
  static_assert(sizeof halves == sizeof fs.f_fsid);
  std::memcpy(halves, &fs.f_fsid, sizeof halves);
  serial = static_cast<std::uint32_t>(halves[0]) ^ static_cast<std::uint32_t>(halves[1]);
  return ok;
}

}  // namespace dos
