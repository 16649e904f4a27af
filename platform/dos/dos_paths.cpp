// DOS paths onto host paths and back.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/dos/dos_internal.h"
#include "platform/names/cp437.h"

namespace dos {

namespace detail {

namespace {

constexpr auto none = static_cast<std::size_t>(-1);

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// A DOS path stops at its first 0x00 byte, as the DOS calls read it. A path
// in double quotes (a name with a space, as the command tail passes it) is
// the path inside them.
std::string_view cutAtNul(std::string_view s) {
  const std::size_t nul = s.find('\0');
  if (nul != std::string_view::npos) s = s.substr(0, nul);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

std::string dosNameOrSpelling(const std::string& hostDir, const std::string& hostName) {
  std::string name = dosNameIn(hostDir, hostName);
  return name.empty() ? upperDos(hostNameToCp437(hostName)) : name;
}

// Appends the DOS names of host components below a drive root, each after a backslash.
void appendDosNames(std::string& path, const std::string& root, const std::vector<std::string>& parts) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0 || path.back() != '\\') path += '\\';
    path += dosNameOrSpelling(joinHost(root, parts, i), parts[i]);
  }
}

bool lexicallyInside(const std::string& path, const std::string& root) {
  if (root == "/") return !path.empty() && path[0] == '/';
  return path == root ||
         (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

std::string lexicalAbsolute(std::string_view hostPath) {
  std::string abs;
  if (hostPath.empty() || hostPath[0] != '/') {
    abs = workingDirectory();
    abs += '/';
  }
  abs += hostPath;
  std::vector<std::string> parts;
  for (auto& p : splitHostComponents(abs)) {
    if (p == ".") continue;
    if (p == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(p));
  }
  return joinHost("/", parts);
}

// The absolute host path as the kernel sees it: ".." after a link climbs from
// the link's target, so such paths go through realpath.
std::string hostAbsolute(std::string_view hostPath) {
  const auto parts = splitHostComponents(hostPath);
  bool climbs = false;
  for (const auto& p : parts) climbs = climbs || p == "..";
  if (!climbs) return lexicalAbsolute(hostPath);
  const std::string path(hostPath);
  if (char* real = realpath(path.c_str(), nullptr)) {
    std::string result(real);
    std::free(real);
    return result;
  }
  const std::size_t slash = path.find_last_of('/');
  const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  if (char* real = realpath(parent.c_str(), nullptr)) {
    std::string result(real);
    std::free(real);
    if (result != "/") result += '/';
    result.append(path, slash + 1, std::string::npos);
    return result;
  }
  return lexicalAbsolute(hostPath);
}

}  // namespace

std::vector<std::string> splitHostComponents(std::string_view s) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == '/') ++i;
    const std::size_t start = i;
    while (i < s.size() && s[i] != '/') ++i;
    if (i > start) parts.emplace_back(s.substr(start, i - start));
  }
  return parts;
}

bool isDirectory(const std::string& hostPath) {
  struct stat st {};
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool existsOnHost(const std::string& hostPath) {
  struct stat st {};
  return stat(hostPath.c_str(), &st) == 0;
}

std::string joinHost(const std::string& root, const std::vector<std::string>& components, std::size_t count) {
  std::string path = root;
  const std::size_t n = std::min(count, components.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (path.empty() || path.back() != '/') path += '/';
    path += components[i];
  }
  return path.empty() ? "/" : path;
}

void splitLast(std::string_view dosPath, std::string& directory, std::string& last) {
  dosPath = cutAtNul(dosPath);
  std::size_t cut = 0;
  if (dosPath.size() >= 2 && dosPath[1] == ':') cut = 2;
  for (std::size_t i = cut; i < dosPath.size(); ++i)
    if (isSeparator(dosPath[i])) cut = i + 1;
  directory = std::string(dosPath.substr(0, cut));
  last = std::string(dosPath.substr(cut));
}

int resolve(std::string_view dosPath, Resolved& out, bool lenient) {
  State& s = state();
  dosPath = cutAtNul(dosPath);
  int drive = s.currentDrive;
  if (dosPath.size() >= 2 && dosPath[1] == ':') {
    const auto letter = static_cast<unsigned char>(dosPath[0]);
    const unsigned char upper = (letter >= 'a' && letter <= 'z') ? letter - 'a' + 'A' : letter;
    if (upper < 'A' || upper > 'Z') return invalidDrive;
    drive = upper - 'A';
    dosPath.remove_prefix(2);
  }
  if (drive < 0 || drive >= 26 || !s.drives[static_cast<std::size_t>(drive)].mounted) return invalidDrive;
  const Drive& d = s.drives[static_cast<std::size_t>(drive)];

  // Cleared in place: a caller that resolves path after path keeps the room.
  out.drive = drive;
  out.components.clear();
  out.dosNames.clear();
  out.exists = false;
  out.type = 0;
  out.index = 0;
  out.parent.reset();
  if (dosPath.empty() || !isSeparator(dosPath[0])) {
    // The current directory's DOS names are looked up only when a DOS form
    // is shown (splitDosPath, joinDosPath): a relative path needs none of them.
    out.components = d.current;
    out.dosNames.assign(d.current.size(), std::string());
  }

  // The host directory the next component is looked up in; the host path in the end.
  std::string& dir = out.hostPath;
  dir = d.root;
  for (const std::string& component : out.components) {
    if (dir.back() != '/') dir += '/';
    dir += component;
  }
  auto enter = [&](std::string_view hostName, std::string_view dosName) {
    if (dir.back() != '/') dir += '/';
    dir += hostName;
    out.components.emplace_back(hostName);
    out.dosNames.emplace_back(dosName);
  };
  bool exists = true;
  std::size_t i = 0;
  while (i < dosPath.size() && isSeparator(dosPath[i])) ++i;
  while (i < dosPath.size()) {
    const std::size_t start = i;
    while (i < dosPath.size() && !isSeparator(dosPath[i])) ++i;
    const std::string_view part = dosPath.substr(start, i - start);
    while (i < dosPath.size() && isSeparator(dosPath[i])) ++i;
    const bool isLast = i == dosPath.size();
    out.type = 0;
    out.parent.reset();
    if (part == ".") continue;
    if (part == "..") {
      if (!out.components.empty()) {
        out.components.pop_back();
        out.dosNames.pop_back();
        dir = joinHost(d.root, out.components);
      }
      continue;
    }
    if (!exists) {
      enter(newHostName(part), upperDos(part));
      continue;
    }
    const std::uint64_t readsBefore = directoryReads();
    auto names = directoryNames(dir);
    std::size_t found = none;
    if (names != nullptr) {
      found = lookup(*names, part);
      // A name made by someone else since the names were confirmed, or within
      // their timestamp tick; names read just now are as new as a read again.
      if (found == none && directoryReads() == readsBefore) {
        names = directoryNames(dir, NameCheck::completeAgain);
        if (names != nullptr) found = lookup(*names, part);
      }
    }
    if (found != none) {
      enter(names->hostName(found), names->dosName(found));
      out.type = names->types[found];
      out.index = found;
      out.parent = std::move(names);
      continue;
    }
    if (names == nullptr && !isDirectory(dir)) {
      if (!lenient) return pathNotFound;
      exists = false;
    } else if (names == nullptr) {
      // A directory that can be entered but not listed: only the exact spelling can be found.
      const std::string spelling = newHostName(part);
      struct stat st {};
      if (stat(joinHost(dir, {spelling}).c_str(), &st) == 0) {
        enter(spelling, upperDos(part));
        continue;
      }
      // Nor entered: whatever is in it is kept from the user, not missing.
      if (errno == EACCES && !lenient) return accessDenied;
    }
    if (!isLast && !lenient) return pathNotFound;
    exists = false;
    enter(newHostName(part), upperDos(part));
  }
  out.exists = exists;
  return ok;
}

void splitDosPath(const Resolved& r, std::string& start, std::string& rest) {
  std::size_t open = 0;
  while (open < r.dosNames.size() && r.dosNames[open].empty()) ++open;
  start =
      open == 0 ? std::string() : joinHost(state().drives[static_cast<std::size_t>(r.drive)].root, r.components, open);
  rest = open == 0 ? std::string(1, static_cast<char>('A' + r.drive)) + ":\\" : std::string();
  for (std::size_t i = open; i < r.dosNames.size(); ++i) {
    if (i > open) rest += '\\';
    rest += r.dosNames[i];
  }
}

std::string joinDosPath(int drive, const std::string& start, const std::string& rest) {
  if (start.empty()) return rest;
  const Drive& d = state().drives[static_cast<std::size_t>(drive)];
  std::string path = std::string(1, static_cast<char>('A' + drive)) + ":\\";
  // From the drive's root, as the start was made; after a remount that moved
  // the root, the start is the drive's root.
  if (lexicallyInside(start, d.root))
    appendDosNames(path, d.root, splitHostComponents(d.root == "/" ? start : start.substr(d.root.size())));
  if (!rest.empty()) {
    if (path.size() > 3) path += '\\';
    path += rest;
  }
  return path;
}

int holdingDrive(const std::string& absolute, std::string& root) {
  const State& s = state();
  int best = -1;
  std::size_t bestLength = 0;
  for (int i = 0; i < 26; ++i) {
    const Drive& d = s.drives[static_cast<std::size_t>(i)];
    if (!d.mounted) continue;
    for (const std::string* candidate : {&d.root, &d.realRoot}) {
      if (!lexicallyInside(absolute, *candidate)) continue;
      // C: wins wherever it holds the path; otherwise the longest root.
      const bool better =
          best == -1 || (i == 2 && best != 2) || ((best != 2 || i == 2) && candidate->size() > bestLength);
      if (better) {
        best = i;
        bestLength = candidate->size();
        root = *candidate;
      }
    }
  }
  return best;
}

bool relativeDosPath(std::string_view hostPath, std::string& dosPath) {
  if (hostPath.empty() || hostPath[0] == '/') return false;
  const State& s = state();
  const Drive& d = s.drives[static_cast<std::size_t>(s.currentDrive)];
  // The drive's current directory must be the one the host path starts from.
  if (!d.mounted || workingDirectory() != joinHost(d.realRoot, d.current)) return false;
  std::vector<std::string> at = d.current;  // host components below the root, as the path goes
  std::size_t typedDepth = 0;               // how many of them the path itself entered
  std::string form;
  for (const std::string& part : splitHostComponents(hostPath)) {
    if (part == ".") continue;
    std::string dosPart;
    if (part == "..") {
      // DOS climbs on the text, the kernel from a link's target; and no DOS
      // path climbs out of its drive.
      if (at.empty()) return false;
      struct stat st {};
      if (typedDepth > 0 && lstat(joinHost(d.realRoot, at).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return false;
      at.pop_back();
      if (typedDepth > 0) --typedDepth;
      dosPart = "..";
    } else {
      dosPart = dosNameOrSpelling(joinHost(d.root, at), part);
      at.push_back(part);
      ++typedDepth;
    }
    if (!form.empty()) form += '\\';
    form += dosPart;
  }
  std::string root;
  if (holdingDrive(joinHost(d.realRoot, at), root) != s.currentDrive) return false;
  dosPath = form.empty() ? std::string(".") : form;
  return true;
}

}  // namespace detail

int dosToHostPath(std::string_view dosPath, std::string& hostPath) {
  detail::Resolved r;
  if (const int e = detail::resolve(dosPath, r); e != ok) return e;
  hostPath = r.hostPath;
  return ok;
}

int fullDosPath(std::string_view dosPath, std::string& full) {
  detail::Resolved r;
  if (const int e = detail::resolve(dosPath, r, true); e != ok) return e;
  std::string start, rest;
  detail::splitDosPath(r, start, rest);
  full = detail::joinDosPath(r.drive, start, rest);
  return ok;
}

bool hostToDosPath(std::string_view hostPath, std::string& dosPath) {
  using namespace detail;
  const std::string abs = hostAbsolute(hostPath);
  std::string root;
  const int drive = holdingDrive(abs, root);
  if (drive < 0) return false;
  const std::vector<std::string> parts = splitHostComponents(root == "/" ? abs : abs.substr(root.size()));
  const Drive& d = state().drives[static_cast<std::size_t>(drive)];
  dosPath = std::string(1, static_cast<char>('A' + drive)) + ":\\";
  appendDosNames(dosPath, d.root, parts);
  return true;
}

}  // namespace dos
