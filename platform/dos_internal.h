#pragma once
// Internals of the DOS services shared by their source files (and their tests):
// the drive table, the per-directory name cache, path resolution, the search
// snapshot and the file buffers.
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

#include "platform/dos.h"

namespace dos {

namespace detail {

// ------------------------------------------------------------ errors ---

// The DOS error for a host errno; `writing` picks writeFault over readFault for EIO.
int errorFromErrno(int error, bool writing = false);

// ------------------------------------------------------------- names ---

// DOS upper case of one CP437 byte: a-z, and the CP437 letters that have a capital.
unsigned char upperByte(unsigned char c);
std::string upperDos(std::string_view text);

// True when a host name is a valid 8.3 name once upper-cased (ASCII only).
bool isValidShortName(std::string_view hostName);

// The CP437 form of a host (UTF-8) name, for matching long names; bytes
// without a CP437 meaning become '_'.
std::string hostNameToCp437(std::string_view hostName);

// The DOS names (own 8.3 names or aliases) of a directory's host names, which
// must be given in byte order. Pure: the same names always give the same result.
std::vector<std::string> assignShortNames(const std::vector<std::string>& sortedHostNames);

// An index of distinct strings kept in a list elsewhere: hashed, open
// addressing over their positions in the list. Cheaper to build than a map
// of copies, for directories of many thousand names.
struct NameIndex {
  static constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::vector<std::uint32_t> slots;  // position + 1, 0 for a free slot
  std::size_t count = 0;             // positions held

  void reserve(std::size_t keys);  // room for this many keys; empties the index
  std::size_t find(const std::vector<std::string>& keys, std::string_view key) const;
  // Adds keys[position]; when an equal key is there already, keeps it and returns its position.
  std::size_t insert(const std::vector<std::string>& keys, std::size_t position);
};

// The names of one host directory, read once and kept until it changes.
struct DirectoryNames {
  std::vector<std::string> hostNames;  // byte order, without "." and ".."
  std::vector<std::string> dosNames;   // the DOS name of each host name, same index
  std::vector<unsigned char> types;    // the host's type of each entry (DT_REG, ...; DT_UNKNOWN when it does not say)
  std::vector<unsigned char> aliased;  // 1 where the DOS name is an alias, 0 for an own name
  // The upper-cased CP437 host names of the entries with an alias, and the
  // entries they belong to (an own name is its host name upper-cased).
  std::vector<std::string> longNames;
  std::vector<std::size_t> longNameEntries;
  NameIndex byDosName;   // over dosNames
  NameIndex byLongName;  // over longNames, the first of equal ones
  mutable std::size_t lastFound = 0;  // the entry a DOS name lookup found last, where the next is looked for first
  std::int64_t modifiedNs = 0;  // directory mtime when read
  std::int64_t changedNs = 0;   // directory ctime when read
  std::int64_t readNs = 0;      // wall-clock time of the read
  // Until this wall-clock time a change to the directory may leave its times
  // as they were: names read before it are young, and are read once more after it.
  std::int64_t settledNs = 0;
  std::uint64_t device = 0;  // identity of the directory read
  std::uint64_t inode = 0;
};

// Why the names of a directory are wanted.
enum class NameCheck {
  usual,     // a lookup: young names serve until their window has passed
  complete,  // every name there is must be seen (a search, a lookup that found
             // nothing): young names are read again
};

// The names of a host directory, or null when it cannot be read. Cached
// names are confirmed with one stat of the directory (its identity, mtime and
// ctime), except within a search walk shortly after it confirmed them.
std::shared_ptr<const DirectoryNames> directoryNames(const std::string& hostDir, NameCheck check = NameCheck::usual);

// A search walk: find first confirms the names of its directory chain, and
// until the search ends the lookups of the names it hands out (a lister
// opening each file it lists) use them, for a short while, without asking
// the disk again. beginSearchWalk comes before find first resolves its path.
void beginSearchWalk();
void keepSearchWalk(const std::shared_ptr<const SearchState>& search);

// The descriptor of the directory these names are of (read when the search
// began or since), when the search walk going on holds it open; -1
// otherwise. `seen` is what the walk found on the host for the regular file
// it handed out last, when that is `hostName` and was looked at a moment ago
// (a lister that opens each file it is handed need not look at it again);
// null otherwise.
int walkDirectoryFd(const DirectoryNames& names, std::string_view hostName, const struct stat** seen);

// The wall clock as the kernel stamps files with it: cheap, a tick behind at most.
std::int64_t coarseNow();

// How many times directories have been read for their names so far.
std::uint64_t directoryReads();

// Drops the cached names of a directory (after a create, delete or rename in it).
void forgetDirectory(const std::string& hostDir);
void forgetAllDirectories();

// Index of the entry with this DOS name, or npos.
std::size_t dosNameIndex(const DirectoryNames& names, std::string_view dosName);

// Index of the first entry whose host name upper-cased (CP437) is this, or npos.
std::size_t longNameIndex(const DirectoryNames& names, std::string_view upperLongName);

// Index of a host name in the sorted list, or npos.
std::size_t findHostName(const DirectoryNames& names, std::string_view hostName);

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
};

State& state();

// root + "/" + components, without doubling the "/" of the root "/".
std::string joinHost(const std::string& root, const std::vector<std::string>& components,
                     std::size_t count = static_cast<std::size_t>(-1));

// A DOS path resolved onto the host.
struct Resolved {
  int drive = 0;                        // 0 = A
  std::vector<std::string> components;  // host names below the drive root
  std::vector<std::string> dosNames;    // DOS name of each component (as asked when it does not exist)
  bool exists = false;                  // the last component exists (always true for a root)
  unsigned char type = 0;               // its type as the directory listed it (DT_...), 0 when unknown
  std::shared_ptr<const DirectoryNames> parent;  // the names the last component was found in, if it was
  std::string hostPath;
};

// Resolves a DOS path. With `lenient`, missing directories are carried on
// lexically (for fullDosPath); otherwise they give pathNotFound.
int resolve(std::string_view dosPath, Resolved& out, bool lenient = false);

// Splits a DOS path into its directory part (with drive and final separator) and its last component.
void splitLast(std::string_view dosPath, std::string& directory, std::string& last);

// The host name an asked-for name that does not exist is created under:
// the typed spelling when the user typed it, else the asked spelling in UTF-8.
std::string newHostName(std::string_view dosComponent);

// Finds the host name a DOS component stands for in a directory; npos when none.
std::size_t lookup(const DirectoryNames& names, std::string_view dosComponent);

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
  std::string hostDir;     // the searched directory
  std::string parentDir;   // host directory of "..", empty at a root
  int mask = 0;
  std::vector<Candidate> candidates;
  std::size_t next = 0;
  std::string label;            // the volume label as a search name
  std::uint64_t labelTime = 0;  // mtime of the drive root, for the label entry
  // The searched directory, opened once the search goes on past its first
  // entry with more to come: the entries' lookups then walk one name, not
  // the whole path.
  int directoryFd = -1;
  bool directoryOpened = false;  // the open was tried
  // The regular file handed out last, as looked at through directoryFd.
  static constexpr std::size_t noEntry = static_cast<std::size_t>(-1);
  std::size_t shownIndex = noEntry;  // its index in `names`
  struct stat shownStat {};
  std::int64_t shownNs = 0;  // when it was looked at (coarseNow)

  SearchState() = default;
  SearchState(const SearchState&) = delete;
  SearchState& operator=(const SearchState&) = delete;
  ~SearchState();
};

// Read-ahead and write-behind cache of one open file.
struct FileBuffer {
  int fd = -1;  // the descriptor of the File that owns this buffer
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool direct = false;        // another handle has the same file open: no caching
  std::int64_t diskSize = 0;  // what is on disk (reads past it give 0x00)
  int error = 0;              // first failed write, reported again by close

  bool regular = false;  // a regular file, which long runs of reads map instead of copying
  const unsigned char* readView = nullptr;  // the read-ahead bytes: readData or the mapping
  std::int64_t readStart = 0;
  std::size_t readLength = 0;
  std::size_t readWindow = 0;
  std::unique_ptr<unsigned char[]> readData;
  std::size_t readCapacity = 0;
  void* mapping = nullptr;  // mapped window of the file, or null
  std::size_t mappingLength = 0;

  std::unique_ptr<unsigned char[]> writeData;
  std::size_t writeCapacity = 0;
  std::int64_t writeStart = 0;
  std::size_t writeLength = 0;

  FileBuffer() = default;
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;
  ~FileBuffer();
};

}  // namespace dos
