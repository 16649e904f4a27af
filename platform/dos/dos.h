#pragma once
// The DOS file, directory and drive services the programs are written against,
// carried out on Linux. Paths and names are CP437 byte strings in DOS form
// ("C:\GAMES\X.OVX", "..\Y", "GAMES/Z"): drive letter optional, "\" or "/" as
// separator, case-insensitive. Drives map onto host directories: C: is $HOME,
// Z: is "/", ORVEX_DRIVES adds or replaces mounts ("D=/media/usb:E=/srv/c64").
//
// Every operation that can fail returns a DOS error code (0 = success); the
// caller either tests it or ends the program with failureReport()
// (platform/program.h). Nothing here prints or exits on its own.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// DOS error codes, numbered as DOS numbers them.
enum Error : int {
  ok = 0,
  fileNotFound = 2,
  pathNotFound = 3,
  tooManyOpenFiles = 4,
  accessDenied = 5,
  invalidHandle = 6,
  invalidDrive = 15,
  noMoreFiles = 18,
  notReady = 21,
  writeFault = 29,
  readFault = 30,
  diskFull = 39,
  fileExists = 80,
  sameFile = 0x100,  // not a DOS code: source and destination are one file
};

// The failure in words, as the failure report shows it ("File not found").
std::string_view errorText(int error);

// Attribute bits of directory entries and search masks.
constexpr unsigned char attrReadOnly = 0x01;
constexpr unsigned char attrHidden = 0x02;
constexpr unsigned char attrSystem = 0x04;
constexpr unsigned char attrVolumeLabel = 0x08;
constexpr unsigned char attrDirectory = 0x10;
constexpr unsigned char attrArchive = 0x20;

// ---------------------------------------------------------------- drives ---

// One mount: a drive letter ('A'..'Z') and the host directory it stands for.
struct Mount {
  char letter;       // upper-case drive letter
  std::string root;  // absolute host directory, no trailing "/" except for "/"
};

// Sets up the mount table from $HOME and ORVEX_DRIVES, and the current drive
// and per-drive directories from the working directory. Called once at the
// start of every program; calling it again starts over (tests do). An
// ORVEX_DRIVES entry that is not a letter, "=" and the absolute path of an
// existing directory, or a letter given twice, ends the program (ProgramExit
// with a report naming the entry) before anything is mounted.
void initialise();

// Replaces the mount table (tests mount scratch directories this way) and
// recomputes the current drive and directories from the working directory.
void mountDrives(const std::vector<Mount>& mounts);

// The mounts in force, sorted by letter.
const std::vector<Mount>& mounts();

// Current drive, 0 = A (DOS 19h).
int currentDrive();

// Makes drive n (0 = A) current (DOS 0Eh); an unmounted letter leaves the
// current drive as it was. Returns the number of the current drive afterwards.
int selectDrive(int drive);

// The current directory of a drive (0 = default, 1 = A), as DOS 47h gives it:
// no drive, no leading backslash ("GAMES\C64", or "" for the root).
// Returns invalidDrive for an unmounted letter.
int currentDirectory(int drive, std::string& path);

// Changes the current directory of the drive the path names (DOS 3Bh); for the
// current drive this also changes the process's working directory.
int changeDirectory(std::string_view path);

// Free space as DOS 36h gives it (drive 0 = default, 1 = A): sectors per
// cluster (0xFFFF for no such drive), free clusters and bytes per sector,
// chosen so that their product comes as close to the free bytes as 16 bits allow.
struct FreeSpace {
  std::uint16_t sectorsPerCluster = 0xFFFF;
  std::uint16_t freeClusters = 0;
  std::uint16_t bytesPerSector = 0;
};
FreeSpace freeSpace(int drive);

// The volume serial number (drive 1 = A), folded from the file system id.
int volumeSerial(int drive, std::uint32_t& serial);

// ------------------------------------------------------ names and paths ---

// The DOS path (with drive, from the root: "C:\GAMES\X.OVX") of a host path,
// using the 8.3 names and aliases of each component. Components that do not
// exist keep their spelling, upper-cased. Returns false when no drive holds it.
bool hostToDosPath(std::string_view hostPath, std::string& dosPath);

// The host path a DOS path stands for, resolved against the current drive and
// directory. Components that do not exist (a file to create) keep the spelling
// asked for, or the spelling the user typed on the command line (see
// commandTail). Fails with invalidDrive or pathNotFound.
int dosToHostPath(std::string_view dosPath, std::string& hostPath);

// The absolute DOS form of a path ("C:\GAMES\X.OVX"), "." and ".." resolved
// (".." in a root stays in the root).
int fullDosPath(std::string_view dosPath, std::string& full);

// ------------------------------------------------------ directory search ---

class TransferArea;
struct SearchState;  // the rest of a search, between find first and find next
enum class Listed;   // below, with the files

namespace detail {
// What a search step leaves in the area; only the platform's units reach it.
struct SearchArea {
  // The time and date words are worked out from the host time when first
  // asked for: a program that never shows them never loads the time zone.
  mutable std::array<unsigned char, 43> bytes{};
  std::int64_t modified = 0;            // host time of the entry (seconds)
  mutable bool timePending = false;     // bytes 22 to 25 still to be worked out from `modified`
  std::shared_ptr<SearchState> search;  // entries still to come
};
SearchArea& searchArea(TransferArea& area);
const SearchArea& searchArea(const TransferArea& area);
}  // namespace detail

// The disk transfer area: the 43-byte record DOS fills on every search step,
// attribute at 21, time at 22, date at 24, size (32 bits) at 26, name at 30.
class TransferArea {
 public:
  unsigned char attribute() const;
  std::uint16_t time() const;
  std::uint16_t date() const;
  std::uint32_t size() const;
  std::string name() const;  // up to the 0x00 byte

 private:
  friend detail::SearchArea& detail::searchArea(TransferArea&);
  friend const detail::SearchArea& detail::searchArea(const TransferArea&);
  friend int readFound(const TransferArea&, unsigned char*, std::size_t);
  friend int readFound(const TransferArea&, unsigned char*, std::size_t, Listed);
  detail::SearchArea area_;
};

// DOS 4Eh. `pattern` is a path whose last component may hold "*" and "?" in
// the 8.3 fields. Returns 0 and fills the area, or an error: noMoreFiles (18)
// when nothing matches, pathNotFound or invalidDrive when the directory does
// not exist. Hidden, system and directory entries are found only when the
// mask asks for them; mask 8 alone finds the volume label.
int findFirst(TransferArea& area, std::string_view pattern, int attributeMask);

// DOS 4Fh: the next entry of the area's search, or noMoreFiles.
int findNext(TransferArea& area);

// The first n bytes of the file the area's last search step found, read
// through that search's own look at the directory (its path is not resolved
// again), 0x00 bytes past its end. Nothing is created or changed. Gives
// fileNotFound for ".", "..", a directory, the label, or when the search has
// ended; the error of the open or the read when either fails.
int readFound(const TransferArea& area, unsigned char* data, std::size_t n);

// What the host knows of the entry the area's last search step found, for
// the listings made for scripts: the host name as the file system holds it
// ("." and ".." for those entries), the exact size and the modification time
// (symbolic links followed, as the search does; what the search saw when the
// host can no longer tell). fileNotFound for the label or when the search
// has ended.
struct FoundHostEntry {
  std::string hostName;
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;  // since 1970-01-01 00:00 UTC
};
int foundHostEntry(const TransferArea& area, FoundHostEntry& entry);

// DOS wildcard test of one 8.3 name against one 8.3 pattern.
bool matchesWildcard(std::string_view pattern, std::string_view name);

// ------------------------------------------------------------------ files ---

// How a file is opened.
enum class OpenMode {
  binaryAccess,  // read-write, retried write-only then read-only; a missing file is created
  existing,      // as binaryAccess, but a missing file is fileNotFound and nothing is created
  readOnly,      // for reading only; a missing file is fileNotFound
};

class File;

namespace detail {
struct FileBuffer;  // read-ahead and write-behind cache

// What the platform keeps of an open file; only the platform's units reach it.
struct OpenFile {
  int fd = -1;               // host descriptor, -1 when closed
  bool writable = false;     // opened with write access
  std::string dosPath;       // DOS path for failure reports, below dosPathStart
  std::string hostPath;      // the host file
  std::string temporaryFor;  // host destination a temporary file replaces on commit
  bool unnamed = false;      // the temporary has no name yet (hostPath empty); else hostPath is its hidden name
  std::int64_t size = 0;     // current length, buffered writes included
  std::unique_ptr<FileBuffer> buffer;
  // The full DOS path is put together when File::dosPath first asks for it:
  // the DOS names of `dosPathStart`, a host directory of drive `dosPathDrive`
  // ("" when dosPath is whole), are looked up only then.
  std::string dosPathStart;
  int dosPathDrive = 0;
  mutable std::string wholeDosPath;  // once asked for
  // The destination as createTemporary found it, for commitTemporary: whether
  // it existed, and its permission bits and owner to keep.
  bool replaces = false;
  std::uint32_t keptMode = 0;
  std::uint32_t keptOwner = 0;
  std::uint32_t keptGroup = 0;
  // Opened for writing as the file a search listed: the guard's look at it
  // follows the write at close.
  bool rewritesListed = false;
};
OpenFile& host(File& file);
const OpenFile& host(const File& file);
}  // namespace detail

// An open file. Reads and writes are positioned and buffered; what lands on
// disk and what reads return are exactly what unbuffered I/O would give.
class File {
 public:
  // Current length, buffered writes included.
  std::int64_t size() const { return open_.size; }
  // The full DOS path ("C:\GAMES\X.OVX"), for failure reports.
  const std::string& dosPath() const;

  File();
  File(File&&) noexcept;
  File& operator=(File&&) noexcept;
  ~File();  // closes without reporting: call close() to learn of a failed write

 private:
  friend detail::OpenFile& detail::host(File&);
  friend const detail::OpenFile& detail::host(const File&);
  detail::OpenFile open_;
};

// Which file an operation on a name may touch.
enum class Listed {
  any,   // whatever file the name leads to now
  same,  // only the file a search of this run handed out under that name (same
         // device, inode and inode generation, else birth time, else change
         // time, which follows the program's own writes through such an open):
         // when the name no longer leads to it (deleted, replaced, renamed
         // over, a new file under a reused inode number), or no search handed
         // it out, the operation fails with fileNotFound and changes nothing
};

// readFound for a caller that changes or deletes the found file later with
// Listed::same: with Listed::same it also learns, from the opened file, what
// tells it from a later one under its inode number (one more call per file).
int readFound(const TransferArea& area, unsigned char* data, std::size_t n, Listed listed);

// Opens a file; with Listed::same also a binaryAccess open never creates one.
int open(File& file, std::string_view path, OpenMode mode, Listed listed = Listed::any);

// n bytes at a 1-based position; bytes past the end read as 0x00.
int readAt(File& file, std::int64_t position, unsigned char* data, std::size_t n);

// As readAt, and tells how many of the n bytes came from the file: fewer
// than n when the read met the file's end (the rest read as 0x00), so that a
// copy can tell a file that shrank since it was looked at from one that ends.
int readAt(File& file, std::int64_t position, unsigned char* data, std::size_t n, std::size_t& fromFile);

// n bytes at a 1-based position; the file grows as needed (a gap reads 0x00).
int writeAt(File& file, std::int64_t position, const unsigned char* data, std::size_t n);

// Flushes and closes; reports a write that failed (diskFull, writeFault).
int close(File& file);

// Creates a text file, or empties an existing one (DOS 3Ch), in place: a
// failure on the way leaves a part behind. Whole files that must appear
// complete or not at all go through createTemporary instead.
int createText(File& file, std::string_view path);

// Appends the bytes unchanged, then CR LF when lineEnd is set.
int writeText(File& file, std::string_view text, bool lineEnd);

// Creates an empty temporary file in the directory of `destination`, to
// replace it by commitTemporary once complete: the one way to write a whole
// new file. Until then the destination is as it was and the directory shows
// nothing new: the file is unnamed where the host allows it, else a hidden
// one that the platform's signal handler removes on SIGINT, SIGTERM, SIGHUP
// and SIGQUIT. Fails with sameFile when `destination` is the same host file
// as `source` (any spelling, alias or link); pass an empty source to skip
// that test. An existing destination that the user may not write (or, for
// root, one without the owner's write permission), a directory, a fifo or a
// socket gives accessDenied before anything is made. A device is written in
// place instead.
int createTemporary(File& file, std::string_view destination, std::string_view source);

// Flushes, closes and puts the temporary file in place of its destination,
// which keeps its permission bits when it existed. On failure the temporary
// file is gone and the destination is as it was.
int commitTemporary(File& file);

// Closes and removes a temporary file; the destination is untouched.
void discardTemporary(File& file);

// True when both DOS paths name one existing host file (device and inode),
// through any spelling, alias or link.
bool isSameFile(std::string_view pathA, std::string_view pathB);

// DOS 41h. A read-only file gives accessDenied.
int deleteFile(std::string_view path, Listed listed = Listed::any);

// ---------------------------------------------------------- command line ---

// The command tail built from argv: words joined with single spaces,
// translated to CP437. An argument that names a host path (it holds "/" and
// it or its parent exists; "/X" only when it exists) becomes the DOS path of
// that file, and so does one that starts with "/", "./", "../" or "~/" and
// goes on below it, existing or not ("/tmp/nope/x" gives Z:\TMP\NOPE\X).
// Words for which isSwitch is true are never turned into paths. Each argument
// stays one DOS word: one holding a space goes in double quotes ("MY FILE",
// a switch from its ":" on: /N:"MY GAME"). The typed spelling of each
// argument is remembered so that a file created under it keeps its case.
// A relative host path keeps a relative DOS form ("../small/p1.prg" gives
// ..\SMALL\P1.PRG) where it stays on the current drive and climbs out of no
// symbolic link; a host path that no drive holds ends the program with the
// failure report "Path not found" naming it, as typed.
std::string commandTail(int argc, char** argv, bool (*isSwitch)(std::string_view word));

// The argument as typed (CP437) that commandTail made this DOS word of (a
// host path), compared as DOS compares names, quotes aside; "" for a word
// commandTail kept as it was typed.
std::string typedWord(std::string_view dosWord);

}  // namespace dos
