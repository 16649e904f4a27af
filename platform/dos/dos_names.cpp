// Lookups of DOS names, typed spellings and long names in a directory's names.
#include "platform/dos/dos_internal.h"
#include "platform/names/cp437.h"

namespace dos::detail {

std::string dosNameIn(const std::string& hostDir, std::string_view hostName) {
  const auto names = directoryNames(hostDir);
  if (names == nullptr) return {};
  const std::size_t i = findHostName(names->table, hostName);
  return i == NameIndex::none ? std::string() : names->dosName(i);
}

std::size_t lookup(const DirectoryNames& names, std::string_view dosComponent) {
  constexpr auto none = NameIndex::none;
  std::string key = upperDos(dosComponent);
  // "NAME." is DOS for a name without extension.
  if (key.size() > 1 && key.back() == '.' && key != "..") key.pop_back();
  if (const std::size_t i = dosNameIndex(names, key); i != none) return i;
  // The spelling the user typed, where it exists.
  for (const auto& [spelling, typedKey] : state().typedNames) {
    if (typedKey != key) continue;
    if (const std::size_t i = findHostName(names.table, spelling); i != none) return i;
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
