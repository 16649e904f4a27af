#pragma once
// Internals of the DOS services shared by their source files (and their tests):
// the drive table, path resolution, the search snapshot and the kernel copy's
// view of the file buffers.
#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/names/alias_rules.h"
#include "platform/names/dir_cache.h"

namespace dos {

namespace detail {

// ------------------------------------------------------------ errors ---

// The DOS error for a host errno; `writing` picks writeFault over readFault for EIO.
int errorFromErrno(int error, bool writing = false);

// ------------------------------------------------------------- names ---
// The alias rules (platform/alias_rules.h) and the directory cache
// (platform/dir_cache.h) hold the names; these are the lookups on top.

// The DOS name a host name has in its directory ("" when it does not exist there).
std::string dosNameIn(const std::string& hostDir, std::string_view hostName);

// ------------------------------------------------------------ drives ---

struct Drive {
  bool mounted = false;
  std::string root;                  // host directory
  std::string realRoot;              // root with links resolved, to place the working directory
  std::vector<std::string> current;  // host components of the drive's current directory
};

struct State {
  std::array<Drive, 26> drives;
  std::vector<Mount> mountList;  // sorted by letter
  int currentDrive = 2;          // 0 = A
  // Last components of the command-line words: host spelling, and its upper-cased CP437 key.
  std::vector<std::pair<std::string, std::string>> typedNames;
  // The DOS words made from host paths (upper-cased, without quotes), and the words as typed (CP437).
  std::vector<std::pair<std::string, std::string>> hostWords;
};

State& state();

// root + "/" + components, without doubling the "/" of the root "/".
std::string joinHost(const std::string& root, const std::vector<std::string>& components,
                     std::size_t count = static_cast<std::size_t>(-1));

// A DOS path resolved onto the host.
struct Resolved {
  int drive = 0;                                 // 0 = A
  std::vector<std::string> components;           // host names below the drive root
  std::vector<std::string> dosNames;             // DOS name of each component (as asked when it does not exist);
                                                 // "" for those of the current directory, looked up when shown
  bool exists = false;                           // the last component exists (always true for a root)
  unsigned char type = 0;                        // its type as the directory listed it (DT_...), 0 when unknown
  std::shared_ptr<const DirectoryNames> parent;  // the names the last component was found in, if it was
  std::size_t index = 0;                         // its entry there
  std::string hostPath;
};

// Resolves a DOS path. With `lenient`, missing directories are carried on
// lexically (for fullDosPath); otherwise they give pathNotFound.
int resolve(std::string_view dosPath, Resolved& out, bool lenient = false);

// The DOS form of a resolution in two parts, for a lookup when it is shown:
// `start` the host directory whose DOS names are still to be looked up ("",
// when none are), `rest` the DOS names below it (the whole form when start is "").
void splitDosPath(const Resolved& r, std::string& start, std::string& rest);

// The whole DOS form from the parts of splitDosPath.
std::string joinDosPath(int drive, const std::string& start, const std::string& rest);

// Splits a DOS path into its directory part (with drive and final separator) and its last component.
void splitLast(std::string_view dosPath, std::string& directory, std::string& last);

// The host name an asked-for name that does not exist is created under:
// the typed spelling when the user typed it, else the asked spelling in UTF-8.
std::string newHostName(std::string_view dosComponent);

// Finds the host name a DOS component stands for in a directory; npos when none.
std::size_t lookup(const DirectoryNames& names, std::string_view dosComponent);

// The drive whose directory holds an absolute host path (C: wherever it
// does, else the longest root), and that root; -1 when none does.
int holdingDrive(const std::string& absolute, std::string& root);

// The relative DOS form of a relative host path ("../small/p1.prg" gives
// ..\SMALL\P1.PRG), each component by its DOS name, looked up in only the
// directories it lies in. False, for the caller to take the absolute form,
// when the path leaves the current drive, lands on another drive, or climbs
// ("..") out of a symbolic link, which the kernel does from the link's target.
bool relativeDosPath(std::string_view hostPath, std::string& dosPath);

// ------------------------------------------------------------ labels ---

// The label of the file system on `device`, read from a by-label directory
// (/dev/disk/by-label); "" when there is none.
std::string volumeLabelOf(std::uint64_t device, const std::string& byLabelDir = "/dev/disk/by-label");

// A label in the form a search returns it: up to 11 characters, a dot after the 8th.
std::string labelAsName(std::string_view label);

// DOS time and date words of a host time (local time); before 1980 -> 1980-01-01 00:00.
void dosTimeDate(std::int64_t seconds, std::uint16_t& time, std::uint16_t& date);

// The 16-bit cluster arithmetic closest to (not above) a number of free bytes.
FreeSpace clusterArithmetic(std::uint64_t freeBytes, std::uint64_t blockSize);

// ------------------------------------------------------ kernel copies ---
// For copyRange (platform/dos_copy.cpp), which moves bytes past the files' buffers.

// Both are regular files, each with one handle in this process, whose buffers
// the copy cannot bypass unseen: the source has no pending writes in the
// range, the destination no read-ahead over it (0-based offsets).
bool kernelMayCopy(const OpenFile& destination, std::int64_t to, const OpenFile& source, std::int64_t from,
                   std::int64_t n);

// Writes out the destination's pending bytes, so the kernel copy lands after
// them. False when a write fails: the buffer is kept, and its own flush meets
// the failure again and reports it.
bool flushPending(OpenFile& destination);

// The kernel wrote the destination up to `end` (0-based, exclusive).
void noteCopiedUpTo(OpenFile& destination, std::int64_t end);

// ------------------------------------------------------- host files ---

// Reads n bytes at `offset` (0-based) into `data`, `got` of them; fewer at
// the end of the file. A short read that reaches `knownEnd` (the size the
// file was last seen with) is taken as the end without asking again.
int readFully(int fd, unsigned char* data, std::size_t n, std::int64_t offset, std::size_t& got,
              std::int64_t knownEnd = INT64_MAX);

// ------------------------------------------------------- host paths ---

// The non-empty components of a host path ("/a//b/" gives a, b).
std::vector<std::string> splitHostComponents(std::string_view hostPath);
bool isDirectory(const std::string& hostPath);
bool existsOnHost(const std::string& hostPath);
// The working directory, however long; "" when it cannot be known.
std::string workingDirectory();

}  // namespace detail

// The rest of a search: the entries that match, taken from one directory read.
struct SearchState {
  enum class Kind { entry, dot, dotDot, label };
  struct Candidate {
    Kind kind = Kind::entry;
    std::size_t index = 0;  // of the entry in `names`
  };
  std::shared_ptr<const detail::DirectoryNames> names;  // the directory read the search hands out
  std::string hostDir;                                  // the searched directory
  std::string parentDir;                                // host directory of "..", empty at a root
  int mask = 0;
  std::vector<Candidate> candidates;
  std::size_t next = 0;
  std::string label;                 // the volume label as a search name
  std::uint64_t labelTime = 0;       // mtime of the drive root, for the label entry
  std::shared_ptr<const void> hold;  // the search's hold on the directory cache
  bool directoryOpened = false;      // a handle on the directory was asked for

  SearchState() = default;
  SearchState(const SearchState&) = delete;
  SearchState& operator=(const SearchState&) = delete;
};

}  // namespace dos
