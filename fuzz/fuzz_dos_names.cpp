// Host names to 8.3 names and aliases, DOS wildcards, and DOS paths resolved
// on a scratch drive: aliases are unique, well-formed and stable, and no path
// leaves its drive's directory. After any sequence of creates, deletes and
// renames (the program's own, or made elsewhere and seen at the next read),
// an alias handed out in the run names the same file or no file.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

namespace {

std::string gRoot;

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "violated: %s\n", what);
    abort();
  }
}

bool wellFormedShortName(const std::string& name) {
  if (name.empty() || name.size() > 12) return false;
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos && name.find('.', dot + 1) != std::string::npos) return false;
  const std::size_t base = dot == std::string::npos ? name.size() : dot;
  const std::size_t ext = dot == std::string::npos ? 0 : name.size() - dot - 1;
  if (base == 0 || base > 8 || ext > 3 || (dot != std::string::npos && ext == 0)) return false;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= ' ' || c == 0x7F || (c >= 'a' && c <= 'z')) return false;
    if (std::string_view("\"*+,/:;<=>?[\\]|").find(ch) != std::string_view::npos) return false;
  }
  return true;
}

// The input as host names: one a line, without the ones no directory can hold.
std::vector<std::string> hostNamesOf(const std::string& input) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    std::string name = input.substr(start, end - start);
    if (!name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
        name.find('\0') == std::string::npos)
      names.push_back(std::move(name));
    start = end + 1;
  }
  return names;
}

void checkNames(const std::string& input) {
  std::vector<std::string> names = hostNamesOf(input);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  const auto dosNames = dos::detail::assignShortNames(names);
  require(dosNames.size() == names.size(), "one DOS name per host name");
  require(dos::detail::assignShortNames(names) == dosNames, "stable");
  std::set<std::string> unique;
  for (std::size_t i = 0; i < names.size(); ++i) {
    require(wellFormedShortName(dosNames[i]), "well-formed 8.3 name");
    require(unique.insert(dos::detail::upperDos(dosNames[i])).second, "unique");
    require(dos::matchesWildcard("*.*", dosNames[i]), "*.* matches every name");
    require(dos::matchesWildcard(dosNames[i], dosNames[i]), "a name matches itself");
  }
  // The index of the DOS names finds each of them where it is, and nothing else.
  dos::detail::NameIndex index;
  index.reserve(dosNames.size());
  for (std::size_t i = 0; i < dosNames.size(); ++i)
    require(index.insert(dosNames, i) == dos::detail::NameIndex::none, "index: no duplicate");
  for (std::size_t i = 0; i < dosNames.size(); ++i) require(index.find(dosNames, dosNames[i]) == i, "index finds");
  for (const auto& n : names)
    if (!unique.contains(n)) require(index.find(dosNames, n) == dos::detail::NameIndex::none, "index: no stranger");
  if (!names.empty()) {
    // The first line as a pattern against every name: must not crash.
    for (const auto& n : dosNames) (void)dos::matchesWildcard(names.front(), n);
  }
}

// A directory as the host holds it (host name -> file, numbered as made) and
// the run's table of it, driven by operations from the input.
struct RunModel {
  std::map<std::string, int> files;
  int made = 0;
  dos::detail::NameTable table;
  std::map<std::string, int> handedOut;  // every alias handed out in the run -> its file

  std::vector<std::string> sortedNames() const {
    std::vector<std::string> names;
    for (const auto& [name, file] : files) names.push_back(name);
    return names;
  }
  bool tableHolds(const std::string& name) const {
    return dos::detail::findHostName(table, name) != dos::detail::NameIndex::none;
  }

  void check() {
    std::set<std::string> seen;
    for (std::size_t i = 0; i < table.hostNames.size(); ++i) {
      if (table.gone[i] != 0) continue;
      const std::string& dosName = table.dosNames[i];
      require(wellFormedShortName(dosName), "run: well-formed 8.3 name");
      require(seen.insert(dosName).second, "run: unique");
      require(dos::detail::findDosName(table, dosName) == i, "run: found where it is");
      const auto file = files.find(table.hostNames[i]);
      if (table.aliased[i] == 0) {
        std::string upper = table.hostNames[i];
        for (char& c : upper)
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        require(upper == dosName, "run: an own name is its host name upper-cased");
      } else if (file != files.end()) {
        const auto [it, fresh] = handedOut.emplace(dosName, file->second);
        require(fresh || it->second == file->second, "run: an alias names the same file or no file");
      }
    }
    for (const auto& [alias, file] : handedOut) {
      const std::size_t holder = dos::detail::findDosName(table, alias);
      if (holder == dos::detail::NameIndex::none) continue;
      const auto now = files.find(table.hostNames[holder]);
      require(now == files.end() || now->second == file, "run: a handed-out alias names its file or none");
    }
  }

  void read() {
    dos::detail::assignNames(table, sortedNames());
    check();
  }
  // The program's own changes, followed in place as the directory cache does:
  // a create added in place gives what a read of the same names gives.
  void created(const std::string& name) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < table.hostNames.size(); ++i)
      if (table.gone[i] == 0) names.push_back(table.hostNames[i]);
    names.insert(std::lower_bound(names.begin(), names.end(), name), name);
    const bool inPlace = dos::detail::canAddName(table);
    dos::detail::NameTable added = table;
    dos::detail::assignNames(table, names);
    if (inPlace) {
      dos::detail::addName(added, name);
      require(added.hostNames == table.hostNames && added.dosNames == table.dosNames &&
                  added.aliased == table.aliased && added.retired == table.retired &&
                  added.nextNumber == table.nextNumber,
              "run: a create added in place gives what a read gives");
      for (std::size_t i = 0; i < added.dosNames.size(); ++i)
        require(dos::detail::findDosName(added, added.dosNames[i]) == i, "run: added, found where it is");
    }
    check();
  }
  void removed(const std::string& name) {
    dos::detail::removeName(table, dos::detail::findHostName(table, name));
    check();
  }
};

void checkRun(const std::string& input) {
  // Names that make families and clashes whatever the input holds.
  std::vector<std::string> pool = {"Long Game A.ovx", "Long Game B.ovx", "LONGGA~1.OVX",  "longga~2.ovx",
                                   "game.prg",        "GAME.PRG",        "Long Game.lst", "longname9.txt"};
  const std::size_t split = input.find('\0');
  for (std::string& name : hostNamesOf(input.substr(0, split))) {
    if (pool.size() >= 24) break;
    pool.push_back(std::move(name));
  }
  std::sort(pool.begin(), pool.end());
  pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
  RunModel run;
  for (std::size_t i = 0; i < pool.size(); i += 2) run.files[pool[i]] = ++run.made;
  run.read();
  if (split == std::string::npos) return;
  for (std::size_t at = split + 1; at + 2 < input.size() && at < split + 1 + 3 * 200; at += 3) {
    const auto op = static_cast<unsigned char>(input[at]);
    const std::string& a = pool[static_cast<unsigned char>(input[at + 1]) % pool.size()];
    const std::string& b = pool[static_cast<unsigned char>(input[at + 2]) % pool.size()];
    const bool own = (op & 0x80) != 0;
    switch (op % 4) {
      case 0:  // create a
        // A name deleted elsewhere and made again before a read looks like the
        // same file; the program's own create of it finds the change first.
        if (run.files.contains(a) || (!own && run.tableHolds(a))) break;
        if (run.tableHolds(a)) run.read();
        run.files[a] = ++run.made;
        if (own) run.created(a);
        break;
      case 1:  // delete a
        if (!run.files.contains(a)) break;
        run.files.erase(a);
        if (own && run.tableHolds(a)) run.removed(a);
        break;
      case 2:  // rename a to b
        if (!run.files.contains(a) || run.files.contains(b) || (!own && run.tableHolds(b))) break;
        if (own && run.tableHolds(b)) run.read();
        run.files[b] = run.files[a];
        run.files.erase(a);
        if (own && run.tableHolds(a)) {
          run.removed(a);
          run.created(b);
        }
        break;
      default:  // the directory read again
        run.read();
        break;
    }
  }
  run.read();
}

void checkPath(const std::string& path) {
  std::string host;
  if (dos::dosToHostPath(path, host) == dos::ok)
    require(host == gRoot || host.rfind(gRoot + "/", 0) == 0, "host path inside the drive");
  std::string full;
  if (dos::fullDosPath(path, full) == dos::ok) require(full.rfind("C:\\", 0) == 0, "full path on C:");
}

void removeScratch() {
  if (chdir("/") != 0) return;
  unlink((gRoot + "/Games/greatgame.prg").c_str());
  rmdir((gRoot + "/Games/long directory name").c_str());
  rmdir((gRoot + "/Games").c_str());
  rmdir(gRoot.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/orvex-fuzz-dos-XXXXXX";
  if (mkdtemp(pattern) == nullptr) abort();
  gRoot = pattern;
  mkdir((gRoot + "/Games").c_str(), 0755);
  mkdir((gRoot + "/Games/long directory name").c_str(), 0755);
  if (FILE* f = std::fopen((gRoot + "/Games/greatgame.prg").c_str(), "w")) std::fclose(f);
  if (chdir((gRoot + "/Games").c_str()) != 0) abort();
  dos::mountDrives({{'C', gRoot}});
  std::atexit(removeScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  checkNames(input);
  checkRun(input);
  checkPath(input);
  return 0;
}
