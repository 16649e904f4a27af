#pragma once
// The run's directory cache: for every host directory the program has looked
// into, its names with the DOS names they hold for the whole run (the alias
// rules, platform/alias_rules.h), when it was read, a handle on it while it is
// in use, the identity of each file a search handed out, and the look a search
// took at the file it handed out last.
//
// A directory is read again only when it changed otherwise than through this
// program (its times or identity moved) or when every name must be seen (a
// search, a lookup that found nothing) shortly after a change that its times
// may not show; the program's own creates and deletes are followed in place.
// A directory the program changes and then needs whole is watched (inotify,
// on local file systems): while the watch reports only the program's own
// changes, its names need no read, whatever its times show. A read again
// keeps every DOS name handed out before.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/names/alias_rules.h"

namespace dos::detail {

// A host file's identity: device and inode (0, 0 for none).
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};

// A file as a search handed it out: its identity, and what a later file that
// is given the same inode number cannot share with it. The inode generation
// where the file system gives it, the birth time where it keeps one; the
// change time stands in only when neither is known (and follows the
// program's own writes, see noteRewritten).
struct ListedFile {
  FileId id;
  bool hasGeneration = false;
  bool hasBirth = false;
  std::uint32_t generation = 0;
  std::int64_t birthNs = 0;
  std::int64_t changeNs = 0;
  bool operator==(const ListedFile&) const = default;
};

// The identity and change time of a look at a file.
ListedFile listedLook(const struct stat& st);

// A stat of `path` relative to `directoryFd` (AT_FDCWD, or a descriptor with
// AT_EMPTY_PATH in flags) that also gives the birth time where the file
// system keeps one; the same single call as fstatat. False with errno set.
bool statWithBirth(int directoryFd, const char* path, int flags, struct stat& st, ListedFile& look);

// Adds the inode generation of the open file `fd`, where its file system gives one.
void addGeneration(ListedFile& look, int fd);

// True when `now` is the file `listed` recorded: the same identity, and the
// same generation and birth time wherever both looks know them; the same
// change time when neither does.
bool isSameListedFile(const ListedFile& listed, const ListedFile& now);

// One read of a host directory, with the run's own changes since.
struct DirectoryNames {
  NameTable table;                   // host names in byte order and the DOS names they hold
  std::vector<unsigned char> types;  // the host's type of each entry (DT_REG, ...; DT_UNKNOWN when it does not say)
  std::vector<ListedFile> listed;    // what a search of this run last handed out under each name
  // The upper-cased CP437 host names of the entries with an alias, and the
  // entries they belong to (an own name is its host name upper-cased).
  std::vector<std::string> longNames;
  std::vector<std::size_t> longNameEntries;
  NameIndex byLongName;               // over longNames, the first of equal ones
  mutable std::size_t lastFound = 0;  // the entry a DOS name lookup found last, where the next is looked for first
  std::string hostDir;                // the directory
  std::int64_t modifiedNs = 0;        // directory mtime as last confirmed
  std::int64_t changedNs = 0;         // directory ctime as last confirmed
  std::int64_t readNs = 0;            // wall-clock time of the read (or of the program's own last change)
  // Until this wall-clock time a change to the directory may leave its times
  // as they were: names read before it are young, and are read once more
  // when every name must be seen.
  std::int64_t settledNs = 0;
  FileId identity;  // of the directory itself

  std::size_t size() const { return table.hostNames.size(); }
  const std::string& hostName(std::size_t i) const { return table.hostNames[i]; }
  const std::string& dosName(std::size_t i) const { return table.dosNames[i]; }
  bool present(std::size_t i) const { return table.gone[i] == 0; }
};

// Why the names of a directory are wanted.
enum class NameCheck {
  usual,          // a lookup that is to find a name: young names serve
  complete,       // every name there is must be seen (a search, a lookup that found
                  // nothing): young names are read again
  completeAgain,  // as complete, straight after a usual call for the same
                  // directory: its stat of the directory serves again
};

// The names of a host directory, or null when it cannot be read. Cached
// names are confirmed with one stat of the directory, except within a search
// shortly after it confirmed them.
std::shared_ptr<const DirectoryNames> directoryNames(const std::string& hostDir, NameCheck check = NameCheck::usual);

// A search's hold on the cache, taken before find first resolves its path and
// kept until the search ends: meanwhile the lookups of the names it hands out
// (a lister opening each file it lists) use the directories it confirmed, for
// a short while, without asking the disk again.
std::shared_ptr<const void> holdForSearch();

// A handle on the directory (O_PATH), for calls relative to it; -1 when it
// cannot be opened or is no longer the directory that was read.
int directoryHandle(const DirectoryNames& names);

// A search hands out entry `index`, as `seen` shows it now (`look` being
// the same look as a listed file): remembered as what the program listed
// under that name, and as the recent look at it.
void noteHandedOut(const DirectoryNames& names, std::size_t index, const struct stat& seen, const ListedFile& look);

// The search that handed out entry `index` opened the file and learnt its
// generation: kept with what was listed.
void noteGeneration(const DirectoryNames& names, std::size_t index, const ListedFile& opened);

// What the cache knows of an entry that is about to be opened: the directory
// handle a search keeps (-1: none; open by the host path), and the search's
// look at the file when it handed it out a moment ago (null otherwise).
struct EntryAccess {
  int directoryFd = -1;
  const struct stat* seen = nullptr;
};
EntryAccess entryAccess(const DirectoryNames& names, std::size_t index);

// What a search of this run last handed out under entry `index`, or null
// when none did.
const ListedFile* listedFile(const DirectoryNames& names, std::size_t index);

// The program wrote into the listed file at `hostPath`, now as `now` shows
// it: the change time kept for it follows, so that its own write does not
// make it another file.
void noteRewritten(const std::string& hostPath, const struct stat& now);

// The program created `hostName` in `hostDir` (or renamed a file to it,
// replacing one of that name or not).
void noteCreated(const std::string& hostDir, const std::string& hostName, unsigned char type);

// The program deleted entry `index` (or renamed it away).
void noteRemoved(const DirectoryNames& names, std::size_t index);

// The directory changed in ways the caller does not follow: it is read again
// at its next use, keeping the DOS names handed out.
void forgetDirectory(const std::string& hostDir);

// Drops everything, the DOS names handed out included (a new run: tests).
void forgetAllDirectories();

// How many times directories have been read for their names so far.
std::uint64_t directoryReads();

// The wall clock as the kernel stamps files with it: cheap, a tick behind at most.
std::int64_t coarseNow();

// Index of the present entry with this DOS name, or none.
std::size_t dosNameIndex(const DirectoryNames& names, std::string_view dosName);

// Index of the first present entry whose host name upper-cased (CP437) is this, or none.
std::size_t longNameIndex(const DirectoryNames& names, std::string_view upperLongName);

}  // namespace dos::detail
