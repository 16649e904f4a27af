// Host names to 8.3 names and aliases, DOS wildcards, and DOS paths resolved
// on a scratch drive: aliases are unique, well-formed and stable, and no path
// leaves its drive's directory.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_internal.h"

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

void checkNames(const std::string& input) {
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
  checkPath(input);
  return 0;
}
