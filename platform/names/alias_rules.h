#pragma once
// The 8.3 names of a directory's host names, as pure functions of those names
// and of what the run has handed out in that directory before: no system calls.
//
// The first read of a directory assigns over its host names in byte order, so
// the same contents give the same names in every program. From then on a DOS
// name once handed out names the same host name until that name leaves the
// directory, and an alias is never handed to another name in the run: a name
// new to the run gets the lowest number of its family not yet handed out, and a
// real 8.3 name equal to an alias handed out before gets an alias of its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dos::detail {

// DOS upper case of one CP437 byte: a-z, and the CP437 letters that have a capital.
unsigned char upperByte(unsigned char c);
std::string upperDos(std::string_view text);

// True when a host name is a valid 8.3 name once upper-cased (ASCII only).
bool isValidShortName(std::string_view hostName);

// The CP437 form of a host (UTF-8) name, for matching long names; bytes
// without a CP437 meaning become '_'.
std::string hostNameToCp437(std::string_view hostName);

// An index of distinct strings kept in a list elsewhere: hashed, open
// addressing over their positions in the list. Cheaper to build than a map
// of copies, for directories of many thousand names.
struct NameIndex {
  static constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::vector<std::uint64_t> slots;  // the key's hash << 32 | position + 1, 0 for a free slot
  std::size_t count = 0;             // positions held

  void reserve(std::size_t keys);  // room for this many keys; empties the index
  std::size_t find(const std::vector<std::string>& keys, std::string_view key) const;
  // Adds keys[position]; when an equal key is there already, keeps it and returns its position.
  std::size_t insert(const std::vector<std::string>& keys, std::size_t position);
  // Adds keys[position], or takes the place of an equal key at a later position.
  void insertFirst(const std::vector<std::string>& keys, std::size_t position);
  // A key was inserted into the list at `position`: the positions from there on move up by one.
  void shiftFrom(std::size_t position);
};

// The DOS names of one directory for the run.
struct NameTable {
  std::vector<std::string> hostNames;  // byte order, as last read (with the run's own changes)
  std::vector<std::string> dosNames;   // the DOS name each holds, same index
  std::vector<unsigned char> aliased;  // 1 where the DOS name is an alias, 0 for an own name
  std::vector<unsigned char> gone;     // 1 once the name left the directory (kept until the next read)
  NameIndex byDosName;                 // over dosNames, gone ones included
  // DOS names whose host name has left: an alias among them (true) is never
  // handed out again; no new alias takes an own name among them (false) either.
  std::unordered_map<std::string, bool> retired;
  // Per alias family: every number below this one is taken in the run.
  std::unordered_map<std::string, unsigned long> nextNumber;
  bool read = false;  // assigned at least once
};

// The directory now holds exactly these host names (distinct, byte order).
// Names it held before keep their DOS names, names that left are retired, and
// new ones are assigned by the rules above; on the first read, that is
// assignShortNames.
void assignNames(NameTable& table, std::vector<std::string> sortedHostNames);

// True when the program's own create of a name can be followed in place with
// addName: the table was read and no name has left it since.
bool canAddName(const NameTable& table);

// The program created `hostName`, which the table does not hold (canAddName
// must hold): the table gains it in place, with the DOS names assignNames
// over the names plus this one would give. Returns its index.
std::size_t addName(NameTable& table, std::string hostName);

// Host name `index` has left the directory (deleted or renamed away).
void removeName(NameTable& table, std::size_t index);

// The entry holding this DOS name (upper case, exact), or none; never a gone one.
std::size_t findDosName(const NameTable& table, std::string_view dosName);

// Index of a host name in the table, or none; never a gone one.
std::size_t findHostName(const NameTable& table, std::string_view hostName);

// The DOS names (own 8.3 names or aliases) a first read gives a directory's
// host names, which must be given in byte order. The same names always give
// the same result.
std::vector<std::string> assignShortNames(const std::vector<std::string>& sortedHostNames);

}  // namespace dos::detail
