// Open files: positioned, buffered reads and writes; text files; temporary
// files renamed over their destination; deleting.
#include <dirent.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/dos/dos_internal.h"
#include "platform/dos/dos_new_file.h"
#include "platform/dos/dos_testing.h"

namespace dos {

namespace detail {

// Read-ahead and write-behind cache of one open file.
struct FileBuffer {
  int fd = -1;  // the descriptor of the File that owns this buffer
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool direct = false;        // another handle has the same file open: no caching
  std::int64_t diskSize = 0;  // what is on disk (reads past it give 0x00)
  int error = 0;              // first failed write, reported again by close

  bool regular = false;                     // a regular file, which long runs of reads map instead of copying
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

}  // namespace detail

using detail::FileBuffer;

namespace {

constexpr std::int64_t pageSize = 4096;
// Write-behind data go out in page-aligned blocks of about 1 MiB: the tail
// that does not fill a page stays for the next block.
constexpr std::size_t writeCapacity = (std::size_t{1} << 20) + pageSize;
// The block starts small and doubles while the writes go on in order, so a
// small file costs a small buffer.
constexpr std::size_t writeCapacityFirst = 16 * 1024;
// Read-ahead starts small, so reading a header costs little, and doubles
// while the reads go on in order.
constexpr std::size_t readWindowFirst = 16 * 1024;
constexpr std::size_t readWindowLast = std::size_t{1} << 20;
// From this window on, a regular file is mapped rather than read: copying
// page-cache data to user memory with pread costs about as much again as
// writing it, and mapped pages are copied only once, into the caller's buffer.
constexpr std::size_t mapWindowFirst = 256 * 1024;

// A mapped file that another process shortens raises SIGBUS on the next read
// of a page past its new end. Copies from a mapping run under this guard, so
// such a read fails with readFault instead of killing the program.
// volatile: the stores around the copy must stay, though nothing but the handler reads them.
thread_local sigjmp_buf* volatile copyGuard = nullptr;
struct sigaction previousBusAction {};

void onBusError(int signal, siginfo_t* info, void*) {
  if (copyGuard != nullptr) siglongjmp(*copyGuard, 1);
  // Not ours: the action from before takes over; a fault comes back by
  // itself when the instruction runs again, a sent signal is raised again.
  sigaction(SIGBUS, &previousBusAction, nullptr);
  if (info == nullptr || info->si_code <= 0) raise(signal);
}

void guardBusErrors() {
  struct sigaction current {};
  sigaction(SIGBUS, nullptr, &current);
  if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == onBusError) return;
  struct sigaction action {};
  action.sa_sigaction = onBusError;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &previousBusAction);
}

bool guardedCopy(unsigned char* to, const unsigned char* from, std::size_t n) {
  sigjmp_buf jump;
  if (sigsetjmp(jump, 0) != 0) {
    copyGuard = nullptr;
    return false;
  }
  copyGuard = &jump;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(to, from, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  copyGuard = nullptr;
  return true;
}

void dropReadView(FileBuffer& b) {
  b.readLength = 0;
  b.readView = nullptr;
  if (b.mapping != nullptr) {
    munmap(b.mapping, b.mappingLength);
    b.mapping = nullptr;
    b.mappingLength = 0;
  }
}

// Bytes of the read-ahead view to the caller; false when the mapping failed under us.
bool copyFromView(FileBuffer& b, std::int64_t offset, unsigned char* data, std::size_t n) {
  const unsigned char* from = b.readView + (offset - b.readStart);
  if (b.mapping == nullptr) {
    std::memcpy(data, from, n);
    return true;
  }
  if (guardedCopy(data, from, n)) return true;
  dropReadView(b);
  return false;
}

std::vector<FileBuffer*>& openBuffers() {
  static std::vector<FileBuffer*> buffers;
  return buffers;
}

int readError(int e) { return e == EBADF ? accessDenied : detail::errorFromErrno(e, false); }
int writeError(int e) { return e == EBADF ? accessDenied : detail::errorFromErrno(e, true); }

}  // namespace

int detail::readFully(int fd, unsigned char* data, std::size_t n, std::int64_t offset, std::size_t& got,
                      std::int64_t knownEnd) {
  got = 0;
  while (got < n) {
    const ssize_t r = pread(fd, data + got, n - got, static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
    if (r < 0) {
      if (errno == EINTR) continue;
      return readError(errno);
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
    if (offset + static_cast<std::int64_t>(got) >= knownEnd) break;
  }
  return ok;
}

namespace {

// The end a regular file was last seen with, for reads that stop there; none for other files.
std::int64_t knownEndOf(const FileBuffer& b) { return b.regular ? b.diskSize : INT64_MAX; }

int writeFully(int fd, const unsigned char* data, std::size_t n, std::int64_t offset) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = pwrite(fd, data + done, n - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (w < 0) {
      if (errno == EINTR) continue;
      return writeError(errno);
    }
    if (w == 0) return diskFull;
    done += static_cast<std::size_t>(w);
  }
  return ok;
}

bool overlaps(std::int64_t start, std::size_t length, std::int64_t offset, std::size_t n) {
  return length != 0 && offset < start + static_cast<std::int64_t>(length) &&
         start < offset + static_cast<std::int64_t>(n);
}

// Writes out the write-behind data; with `aligned`, only up to the last page
// boundary, keeping the rest for the next block.
int flushWrite(FileBuffer& b, bool aligned) {
  if (b.writeLength == 0) return ok;
  std::size_t count = b.writeLength;
  if (aligned) {
    const std::int64_t end = b.writeStart + static_cast<std::int64_t>(b.writeLength);
    const std::int64_t alignedEnd = end & ~(pageSize - 1);
    if (alignedEnd > b.writeStart) count = static_cast<std::size_t>(alignedEnd - b.writeStart);
  }
  if (const int e = writeFully(b.fd, b.writeData.get(), count, b.writeStart); e != ok) {
    b.writeLength = 0;
    if (b.error == ok) b.error = e;
    return e;
  }
  b.diskSize = std::max(b.diskSize, b.writeStart + static_cast<std::int64_t>(count));
  const std::size_t rest = b.writeLength - count;
  if (rest != 0) std::memmove(b.writeData.get(), b.writeData.get() + count, rest);
  b.writeStart += static_cast<std::int64_t>(count);
  b.writeLength = rest;
  return ok;
}

bool fitsWrite(const FileBuffer& b, std::int64_t offset, std::size_t n) {
  return b.writeLength != 0 && offset >= b.writeStart &&
         offset <= b.writeStart + static_cast<std::int64_t>(b.writeLength) &&
         static_cast<std::size_t>(offset - b.writeStart) + n <= b.writeCapacity;
}

// Two handles on one file in this process see each other's writes at once.
void registerBuffer(FileBuffer& b) {
  for (FileBuffer* peer : openBuffers()) {
    if (peer->device != b.device || peer->inode != b.inode) continue;
    flushWrite(*peer, false);
    dropReadView(*peer);
    peer->direct = true;
    b.direct = true;
  }
  openBuffers().push_back(&b);
}

void unregisterBuffer(FileBuffer& b) { std::erase(openBuffers(), &b); }

// One buffer, and its read room, kept back from the last close: a program
// that opens file after file (a lister reading headers) does not allocate
// them each time. Never freed, so that a close during exit finds it intact.
FileBuffer*& spareBuffer() {
  static FileBuffer* spare = nullptr;
  return spare;
}

std::unique_ptr<FileBuffer> takeBuffer() {
  FileBuffer*& spare = spareBuffer();
  if (spare == nullptr) return std::make_unique<FileBuffer>();
  return std::unique_ptr<FileBuffer>(std::exchange(spare, nullptr));
}

void releaseBuffer(std::unique_ptr<FileBuffer>& buffer) {
  if (buffer == nullptr) return;
  if (spareBuffer() != nullptr || buffer->readCapacity > readWindowFirst) {
    buffer.reset();
    return;
  }
  FileBuffer* b = buffer.release();
  std::unique_ptr<unsigned char[]> room = std::move(b->readData);
  const std::size_t capacity = b->readCapacity;
  std::destroy_at(b);
  std::construct_at(b);
  b->readData = std::move(room);
  b->readCapacity = capacity;
  spareBuffer() = b;
}

std::string parentOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

bool lastHasWildcard(std::string_view dosPath) {
  bool wildcard = false;  // in the component so far
  for (std::size_t i = 0; i < dosPath.size() && dosPath[i] != '\0'; ++i) {
    const char c = dosPath[i];
    if (c == '\\' || c == '/' || (i == 1 && c == ':')) wildcard = false;
    if (c == '*' || c == '?') wildcard = true;
  }
  return wildcard;
}

// Resolves a path that names one file: a wildcard in its last component names none.
int resolveOneFile(std::string_view dosPath, detail::Resolved& r) {
  if (const int e = detail::resolve(dosPath, r); e != ok) return e;
  return lastHasWildcard(dosPath) ? fileNotFound : ok;
}

// What the host has at a path now (links followed); false when nothing.
bool lookAt(const std::string& hostPath, struct stat& st) {
  st = {};
  return stat(hostPath.c_str(), &st) == 0;
}

// True when the DOS path names the existing host file `other` describes.
bool isSameFileAs(std::string_view path, const struct stat& other) {
  std::string host;
  struct stat st;
  if (dosToHostPath(path, host) != ok || !lookAt(host, st)) return false;
  return st.st_dev == other.st_dev && st.st_ino == other.st_ino;
}

// Directories, FIFOs and sockets are not opened as files.
bool cannotBeOpened(const struct stat& st) {
  return S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

// Flushes silently, closes, and gives up a new file that was not committed.
void closeQuietly(detail::OpenFile& f) {
  if (f.fd >= 0) {
    if (f.buffer != nullptr) {
      flushWrite(*f.buffer, false);
      unregisterBuffer(*f.buffer);
    }
    ::close(f.fd);
    f.fd = -1;
  }
  releaseBuffer(f.buffer);
  if (!f.temporaryFor.empty()) {
    if (!f.unnamed) detail::removeHiddenFile(f.hostPath);
    f.temporaryFor.clear();
  }
  f.unnamed = false;
  f.writable = false;
}

// Takes over a freshly opened descriptor of what `st` describes: checks what
// it is and sets up the buffer.
int adoptAs(detail::OpenFile& f, int fd, const struct stat& st, bool writable, const detail::Resolved& r,
            const std::string& hostPath) {
  if (cannotBeOpened(st)) {
    ::close(fd);
    return accessDenied;
  }
  // Opened without blocking, so that a device cannot hold up the open; its
  // reads and writes block as usual. Regular files ignore the flag.
  if (!S_ISREG(st.st_mode)) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  f.fd = fd;
  f.writable = writable;
  detail::splitDosPath(r, f.dosPathStart, f.dosPath);
  f.dosPathDrive = r.drive;
  f.wholeDosPath.clear();
  f.hostPath = hostPath;
  f.size = st.st_size;
  f.buffer = takeBuffer();
  f.buffer->fd = fd;
  f.buffer->device = st.st_dev;
  f.buffer->inode = st.st_ino;
  f.buffer->diskSize = st.st_size;
  f.buffer->regular = S_ISREG(st.st_mode);
  registerBuffer(*f.buffer);
  return ok;
}

// What a freshly opened descriptor leads to; on failure the descriptor is closed.
int lookAtOpened(int fd, struct stat& st) {
  st = {};
  if (fstat(fd, &st) == 0) return ok;
  const int e = detail::errorFromErrno(errno);
  ::close(fd);
  return e;
}

// Takes over a freshly opened descriptor: looks at what it is and sets up the buffer.
int adopt(detail::OpenFile& f, int fd, bool writable, const detail::Resolved& r, const std::string& hostPath) {
  struct stat st;
  if (const int e = lookAtOpened(fd, st); e != ok) return e;
  return adoptAs(f, fd, st, writable, r, hostPath);
}

bool isDosReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// Whether the user may write the existing file at a host path (links
// followed), by its permission bits and ACLs; root may write any (what DOS
// calls read-only is tested apart).
bool mayWrite(const std::string& hostPath) {
  if (faccessat(AT_FDCWD, hostPath.c_str(), W_OK, AT_EACCESS) == 0) return true;
  return errno != EACCES && errno != EPERM;
}

mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Maps the window [start, start + length) of a regular file; false when it cannot be mapped.
bool mapWindow(FileBuffer& b, std::int64_t start, std::size_t length) {
  struct stat st {};
  if (fstat(b.fd, &st) != 0) return false;
  dropReadView(b);
  if (start >= st.st_size) {
    b.readStart = start;
    return true;  // all past the end: the caller gives 0x00 bytes
  }
  const std::size_t size = std::min(length, static_cast<std::size_t>(st.st_size - start));
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, b.fd, static_cast<off_t>(start));
  if (mapped == MAP_FAILED) return false;
  guardBusErrors();
  b.mapping = mapped;
  b.mappingLength = size;
  b.readView = static_cast<const unsigned char*>(mapped);
  b.readStart = start;
  b.readLength = size;
  return true;
}

int readWindow(FileBuffer& b, std::int64_t start, std::size_t length) {
  if (b.regular && length >= mapWindowFirst && mapWindow(b, start, length)) return ok;
  dropReadView(b);
  if (b.readCapacity < length) {
    const std::size_t capacity = std::max(length, static_cast<std::size_t>(pageSize));
    b.readData = std::make_unique_for_overwrite<unsigned char[]>(capacity);
    b.readCapacity = capacity;
  }
  std::size_t got = 0;
  if (const int e = detail::readFully(b.fd, b.readData.get(), length, start, got, knownEndOf(b)); e != ok) return e;
  if (b.regular) b.diskSize = std::max(b.diskSize, start + static_cast<std::int64_t>(got));
  b.readView = b.readData.get();
  b.readStart = start;
  b.readLength = got;
  return ok;
}

// `fromFile`: how many of the n bytes the file held; the rest are 0x00.
int readSlow(detail::OpenFile& f, std::int64_t offset, unsigned char* data, std::size_t n, std::size_t& fromFile) {
  fromFile = 0;
  FileBuffer& b = *f.buffer;
  if (b.direct || n >= readWindowLast / 2) {
    if (overlaps(b.writeStart, b.writeLength, offset, n))
      if (const int e = flushWrite(b, false); e != ok) return e;
    std::size_t got = 0;
    if (const int e = detail::readFully(f.fd, data, n, offset, got, knownEndOf(b)); e != ok) return e;
    if (b.regular) b.diskSize = std::max(b.diskSize, offset + static_cast<std::int64_t>(got));
    std::memset(data + got, 0, n - got);
    fromFile = got;
    return ok;
  }
  const bool inOrder =
      b.readLength != 0 && offset >= b.readStart && offset <= b.readStart + static_cast<std::int64_t>(b.readLength);
  // The first read takes just what is asked: many files are opened for their
  // header alone. Reads that go on in order then get a growing read-ahead.
  const bool firstRead = b.readWindow == 0;
  b.readWindow = inOrder ? std::min(b.readWindow * 2, readWindowLast) : readWindowFirst;
  const std::int64_t start = offset & ~(pageSize - 1);
  const std::int64_t requestEnd = offset + static_cast<std::int64_t>(n);
  const std::int64_t needed = ((requestEnd + pageSize - 1) & ~(pageSize - 1)) - start;
  std::size_t length = firstRead ? static_cast<std::size_t>(requestEnd - start)
                                 : std::max(b.readWindow, static_cast<std::size_t>(needed));
  // Read-ahead stops at the size the file was last seen with, but the request is always read.
  if (b.regular) length = std::min(length, static_cast<std::size_t>(std::max(b.diskSize, requestEnd) - start));
  if (overlaps(b.writeStart, b.writeLength, start, length))
    if (const int e = flushWrite(b, false); e != ok) return e;
  if (const int e = readWindow(b, start, length); e != ok) return e;
  const std::int64_t end = b.readStart + static_cast<std::int64_t>(b.readLength);
  const std::size_t available = end > offset ? std::min(n, static_cast<std::size_t>(end - offset)) : 0;
  if (available != 0 && !copyFromView(b, offset, data, available)) return readFault;
  std::memset(data + available, 0, n - available);
  fromFile = available;
  return ok;
}

// More room for the write-behind data, up to the full block, keeping what they hold.
void growWrite(FileBuffer& b, std::size_t needed) {
  if (b.writeCapacity >= needed || b.writeCapacity >= writeCapacity) return;
  std::size_t capacity = b.writeCapacity * 2;
  while (capacity < needed && capacity < writeCapacity) capacity *= 2;
  capacity = std::min(capacity, writeCapacity);
  auto data = std::make_unique_for_overwrite<unsigned char[]>(capacity);
  std::memcpy(data.get(), b.writeData.get(), b.writeLength);
  b.writeData = std::move(data);
  b.writeCapacity = capacity;
}

int writeSlow(detail::OpenFile& f, std::int64_t offset, const unsigned char* data, std::size_t n) {
  FileBuffer& b = *f.buffer;
  if (overlaps(b.readStart, b.readLength, offset, n)) dropReadView(b);
  const std::int64_t end = offset + static_cast<std::int64_t>(n);
  if (b.direct || n >= writeCapacity / 2) {
    if (const int e = flushWrite(b, false); e != ok) return e;
    if (const int e = writeFully(f.fd, data, n, offset); e != ok) return e;
    b.diskSize = std::max(b.diskSize, end);
    f.size = std::max(f.size, end);
    return ok;
  }
  if (b.writeData == nullptr) {
    b.writeData = std::make_unique_for_overwrite<unsigned char[]>(writeCapacityFirst);
    b.writeCapacity = writeCapacityFirst;
  }
  if (b.writeLength != 0) {
    const bool inOrder = offset >= b.writeStart && offset <= b.writeStart + static_cast<std::int64_t>(b.writeLength);
    if (inOrder && !fitsWrite(b, offset, n)) growWrite(b, static_cast<std::size_t>(end - b.writeStart));
    if (inOrder && !fitsWrite(b, offset, n))
      if (const int e = flushWrite(b, true); e != ok) return e;
    if (!fitsWrite(b, offset, n))
      if (const int e = flushWrite(b, false); e != ok) return e;
  }
  if (b.writeLength == 0) {
    b.writeStart = offset;
    growWrite(b, n);
  }
  std::memcpy(b.writeData.get() + (offset - b.writeStart), data, n);
  b.writeLength = std::max(b.writeLength, static_cast<std::size_t>(end - b.writeStart));
  f.size = std::max(f.size, end);
  return ok;
}

}  // namespace

detail::FileBuffer::~FileBuffer() { dropReadView(*this); }

File::File() = default;

File::File(File&& other) noexcept : open_(std::move(other.open_)) {
  other.open_.fd = -1;
  other.open_.temporaryFor.clear();
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    closeQuietly(open_);
    open_ = std::move(other.open_);
    other.open_.fd = -1;
    other.open_.temporaryFor.clear();
  }
  return *this;
}

const std::string& File::dosPath() const {
  if (open_.dosPathStart.empty()) return open_.dosPath;
  if (open_.wholeDosPath.empty())
    open_.wholeDosPath = detail::joinDosPath(open_.dosPathDrive, open_.dosPathStart, open_.dosPath);
  return open_.wholeDosPath;
}

detail::OpenFile& detail::host(File& file) { return file.open_; }
const detail::OpenFile& detail::host(const File& file) { return file.open_; }

File::~File() { closeQuietly(open_); }

namespace {

// The name leads to a file of the number a search handed out under it (a
// first, cheap test; isListedOpened or isListedAt tells the file).
bool isListed(const detail::Resolved& r, const struct stat& st) {
  const detail::ListedFile* listed = r.parent != nullptr ? detail::listedFile(*r.parent, r.index) : nullptr;
  return listed != nullptr && listed->id == detail::listedLook(st).id;
}

// The file opened as `fd` is the one a search handed out under the name, not
// a later one that got its inode number.
bool isListedOpened(const detail::Resolved& r, int fd) {
  const detail::ListedFile* listed = r.parent != nullptr ? detail::listedFile(*r.parent, r.index) : nullptr;
  if (listed == nullptr) return false;
  struct stat st {};
  detail::ListedFile now;
  if (!detail::statWithBirth(fd, "", AT_EMPTY_PATH, st, now)) return false;
  if (listed->hasGeneration) detail::addGeneration(now, fd);
  return detail::isSameListedFile(*listed, now);
}

// Whether what stands at a listed name and is never opened as a file (a
// directory, a fifo, a socket) is still what the search listed. No search
// lists a fifo or a socket, whatever inode number it got; a directory is
// told by its generation through an open of it, which changes nothing. One
// that cannot be opened counts as listed, as the cheap test said.
bool isListedUnopenable(const detail::Resolved& r, const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return false;
  const int fd = ::open(r.hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return true;
  const bool same = isListedOpened(r, fd);
  ::close(fd);
  return same;
}

int openResolved(detail::OpenFile& file, std::string_view path, OpenMode mode, detail::Resolved& r, Listed listed) {
  if (const int e = resolveOneFile(path, r); e != ok) return e;
  const bool onlyListed = listed == Listed::same;
  if (!r.exists && (mode != OpenMode::binaryAccess || onlyListed)) return fileNotFound;
  if (onlyListed && r.parent == nullptr) return fileNotFound;
  constexpr int common = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  // A file the directory lists as regular is opened for reading without a
  // look first: what was opened is checked on the descriptor. Anything else
  // is looked at first: a FIFO must not be opened at all (that would release
  // a writer waiting for a reader).
  if (mode == OpenMode::readOnly && r.type == DT_REG) {
    // Within a search over its directory, only the last name is looked up,
    // and the file the search has just handed out is not looked at again.
    const detail::EntryAccess access =
        r.parent != nullptr ? detail::entryAccess(*r.parent, r.index) : detail::EntryAccess{};
    const int fd = access.directoryFd >= 0
                       ? ::openat(access.directoryFd, r.components.back().c_str(), O_RDONLY | common)
                       : ::open(r.hostPath.c_str(), O_RDONLY | common);
    if (fd < 0) return detail::errorFromErrno(errno);
    struct stat st {};
    // The search's look is what it listed, so a listed-only open looks at what it opened.
    if (access.seen != nullptr && !onlyListed) {
      st = *access.seen;
    } else if (const int e = lookAtOpened(fd, st); e != ok) {
      return e;
    }
    // A file never changes its kind: what is no regular file now was put there since.
    if (onlyListed && (!S_ISREG(st.st_mode) || !isListedOpened(r, fd))) {
      ::close(fd);
      return fileNotFound;
    }
    return adoptAs(file, fd, st, false, r, r.hostPath);
  }
  // So is an existing file the directory lists as regular, for any access:
  // whether it is read-only as DOS sees it shows on the descriptor, and such
  // a file opened for writing (root may) is opened again for reading only.
  const bool lookFirst = !(mode == OpenMode::existing && r.type == DT_REG && !onlyListed);
  struct stat st {};
  const bool present = !lookFirst || lookAt(r.hostPath, st);
  if (!present && (mode != OpenMode::binaryAccess || onlyListed))
    return errno == ENOENT ? fileNotFound : detail::errorFromErrno(errno);
  if (onlyListed && !isListed(r, st)) return fileNotFound;
  if (lookFirst && present && cannotBeOpened(st))
    return onlyListed && !isListedUnopenable(r, st) ? fileNotFound : accessDenied;

  int fd = -1;
  bool writable = false;
  const int create = mode == OpenMode::binaryAccess && !onlyListed ? O_CREAT : 0;
  if (mode == OpenMode::readOnly || (lookFirst && present && isDosReadOnly(st))) {
    fd = ::open(r.hostPath.c_str(), O_RDONLY | common);
  } else {
    fd = ::open(r.hostPath.c_str(), O_RDWR | common | create, 0666);
    writable = true;
    const int first = errno;
    if (fd < 0 && (first == EACCES || first == EPERM || first == EROFS || first == ETXTBSY)) {
      fd = ::open(r.hostPath.c_str(), O_WRONLY | common);
      if (fd < 0 && errno != EMFILE && errno != ENFILE) {
        fd = ::open(r.hostPath.c_str(), O_RDONLY | common);
        writable = false;
      }
      if (fd < 0 && errno == ENOENT) errno = first;
    }
  }
  if (fd < 0) return detail::errorFromErrno(errno);
  if (!present) detail::noteCreated(parentOf(r.hostPath), r.components.back(), DT_REG);
  struct stat opened;
  if (const int e = lookAtOpened(fd, opened); e != ok) return e;
  if (!lookFirst && writable && isDosReadOnly(opened)) {
    ::close(fd);
    fd = ::open(r.hostPath.c_str(), O_RDONLY | common);
    writable = false;
    if (fd < 0) return detail::errorFromErrno(errno);
    if (const int e = lookAtOpened(fd, opened); e != ok) return e;
  }
  // The name may have been pointed at another file between the look and the open.
  if (onlyListed && !isListedOpened(r, fd)) {
    ::close(fd);
    return fileNotFound;
  }
  const int e = adoptAs(file, fd, opened, writable, r, r.hostPath);
  // The change time the guard may go by follows this program's own writes.
  file.rewritesListed = e == ok && onlyListed && writable;
  return e;
}

}  // namespace

int open(File& handle, std::string_view path, OpenMode mode, Listed listed) {
  detail::OpenFile& file = detail::host(handle);
  closeQuietly(file);
  // One record for every open: a program that opens file after file keeps its room.
  static detail::Resolved r;
  const int e = openResolved(file, path, mode, r, listed);
  r.parent.reset();
  return e;
}

int readAt(File& handle, std::int64_t position, unsigned char* data, std::size_t n) {
  std::size_t fromFile = 0;
  return readAt(handle, position, data, n, fromFile);
}

int readAt(File& handle, std::int64_t position, unsigned char* data, std::size_t n, std::size_t& fromFile) {
  fromFile = 0;
  detail::OpenFile& file = detail::host(handle);
  if (file.fd < 0 || file.buffer == nullptr) return invalidHandle;
  if (position < 1 || n > static_cast<std::size_t>(INT64_MAX - position)) return readFault;
  if (n == 0) return ok;
  const std::int64_t offset = position - 1;
  FileBuffer& b = *file.buffer;
  if (offset >= b.readStart &&
      offset + static_cast<std::int64_t>(n) <= b.readStart + static_cast<std::int64_t>(b.readLength)) {
    if (!copyFromView(b, offset, data, n)) return readFault;
    fromFile = n;
    return ok;
  }
  return readSlow(file, offset, data, n, fromFile);
}

int writeAt(File& handle, std::int64_t position, const unsigned char* data, std::size_t n) {
  detail::OpenFile& file = detail::host(handle);
  if (file.fd < 0 || file.buffer == nullptr) return invalidHandle;
  if (!file.writable) return accessDenied;
  if (position < 1 || n > static_cast<std::size_t>(INT64_MAX - position)) return writeFault;
  if (n == 0) return ok;
  if (!file.temporaryFor.empty()) detail::countNewFileWrite();
  const std::int64_t offset = position - 1;
  FileBuffer& b = *file.buffer;
  if (fitsWrite(b, offset, n) && !overlaps(b.readStart, b.readLength, offset, n)) {
    std::memcpy(b.writeData.get() + (offset - b.writeStart), data, n);
    const std::int64_t end = offset + static_cast<std::int64_t>(n);
    b.writeLength = std::max(b.writeLength, static_cast<std::size_t>(end - b.writeStart));
    if (end > file.size) file.size = end;
    return ok;
  }
  return writeSlow(file, offset, data, n);
}

int close(File& handle) {
  detail::OpenFile& file = detail::host(handle);
  if (file.fd < 0) return invalidHandle;
  int e = ok;
  if (file.buffer != nullptr) {
    e = flushWrite(*file.buffer, false);
    if (e == ok) e = file.buffer->error;
    unregisterBuffer(*file.buffer);
    releaseBuffer(file.buffer);
  }
  if (file.rewritesListed) {
    struct stat st {};
    if (fstat(file.fd, &st) == 0) detail::noteRewritten(file.hostPath, st);
    file.rewritesListed = false;
  }
  if (::close(file.fd) != 0 && e == ok && errno != EINTR) e = detail::errorFromErrno(errno, true);
  file.fd = -1;
  file.writable = false;
  return e;
}

int createText(File& handle, std::string_view path) {
  detail::OpenFile& file = detail::host(handle);
  closeQuietly(file);
  detail::Resolved r;
  if (const int e = resolveOneFile(path, r); e != ok) return e;
  struct stat st;
  const bool present = lookAt(r.hostPath, st);
  if (present && (cannotBeOpened(st) || isDosReadOnly(st))) return accessDenied;
  const int fd = ::open(r.hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) return detail::errorFromErrno(errno);
  if (!present) detail::noteCreated(parentOf(r.hostPath), r.components.back(), DT_REG);
  return adopt(file, fd, true, r, r.hostPath);
}

int writeText(File& handle, std::string_view text, bool lineEnd) {
  detail::OpenFile& file = detail::host(handle);
  if (!text.empty())
    if (const int e = writeAt(handle, file.size + 1, reinterpret_cast<const unsigned char*>(text.data()), text.size());
        e != ok)
      return e;
  if (!lineEnd) return ok;
  static constexpr unsigned char crlf[] = {'\r', '\n'};
  return writeAt(handle, file.size + 1, crlf, 2);
}

int createTemporary(File& handle, std::string_view destination, std::string_view source) {
  detail::OpenFile& file = detail::host(handle);
  closeQuietly(file);
  detail::Resolved r;
  if (const int e = resolveOneFile(destination, r); e != ok) return e;
  struct stat st;
  const bool present = lookAt(r.hostPath, st);
  if (present && S_ISDIR(st.st_mode)) return accessDenied;
  if (!source.empty() && present && isSameFileAs(source, st)) return sameFile;
  if (present && (isDosReadOnly(st) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) return accessDenied;
  // Replacing takes the right to write the file, as cp asks for it, not
  // only the directory's right to rename over it.
  if (present && !mayWrite(r.hostPath)) return accessDenied;
  if (present && !S_ISREG(st.st_mode)) {
    // A device cannot be replaced: it is written in place.
    const int fd = ::open(r.hostPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return detail::errorFromErrno(errno);
    return adopt(file, fd, true, r, r.hostPath);
  }
  // A link stays a link: the file it points at is replaced.
  std::string target = r.hostPath;
  if (present) {
    if (char* real = realpath(r.hostPath.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  int fd = -1;
  bool unnamed = false;
  std::string hiddenPath;
  if (const int e = detail::openNewFile(target, fd, unnamed, hiddenPath); e != ok) return e;
  if (const int e = adopt(file, fd, true, r, hiddenPath); e != ok) {
    if (!unnamed) detail::removeHiddenFile(hiddenPath);
    return e;
  }
  file.temporaryFor = target;
  file.unnamed = unnamed;
  file.replaces = present;
  file.keptMode = present ? st.st_mode & 07777 : 0;
  file.keptOwner = present ? st.st_uid : 0;
  file.keptGroup = present ? st.st_gid : 0;
  return ok;
}

int commitTemporary(File& handle) {
  detail::OpenFile& file = detail::host(handle);
  if (file.temporaryFor.empty()) return file.fd >= 0 ? close(handle) : invalidHandle;
  int e = file.fd < 0 ? invalidHandle : ok;
  if (e == ok && file.buffer != nullptr) {
    e = flushWrite(*file.buffer, false);
    if (e == ok) e = file.buffer->error;
  }
  // The destination as createTemporary found it: a directory put in its place
  // since is refused by the naming itself (EISDIR: accessDenied).
  const bool present = file.replaces;
  if (e == ok) {
    const mode_t mode = present ? static_cast<mode_t>(file.keptMode) : (0666 & ~currentUmask());
    if (fchmod(file.fd, mode) != 0) e = detail::errorFromErrno(errno, true);
    // Root keeps the owner of a file it replaces; others cannot and need not.
    if (e == ok && present && geteuid() == 0 && fchown(file.fd, file.keptOwner, file.keptGroup) != 0) {
    }
  }
  if (e == ok && present) detail::startWriteback(file.fd);
  // An unnamed file is named while still open; a hidden one once closed.
  if (e == ok && file.unnamed) e = detail::nameUnnamedFile(file.fd, file.temporaryFor, present);
  if (file.fd >= 0) {
    if (file.buffer != nullptr) unregisterBuffer(*file.buffer);
    file.buffer.reset();
    if (::close(file.fd) != 0 && e == ok && errno != EINTR) e = detail::errorFromErrno(errno, true);
    file.fd = -1;
  }
  if (!file.unnamed) {
    if (e == ok) {
      e = detail::nameHiddenFile(file.hostPath, file.temporaryFor);
    } else {
      detail::removeHiddenFile(file.hostPath);
    }
  }
  // A hidden temporary may have been read into the names meanwhile: read them again.
  if (e == ok && file.unnamed)
    detail::noteCreated(parentOf(file.temporaryFor), file.temporaryFor.substr(file.temporaryFor.rfind('/') + 1),
                        DT_REG);
  else
    detail::forgetDirectory(parentOf(file.temporaryFor));
  file.hostPath = e == ok ? file.temporaryFor : std::string();
  file.temporaryFor.clear();
  file.unnamed = false;
  file.writable = false;
  return e;
}

bool detail::kernelMayCopy(const OpenFile& destination, std::int64_t to, const OpenFile& source, std::int64_t from,
                           std::int64_t n) {
  if (destination.fd < 0 || source.fd < 0 || !destination.writable) return false;
  if (destination.buffer == nullptr || source.buffer == nullptr) return false;
  const FileBuffer& d = *destination.buffer;
  const FileBuffer& s = *source.buffer;
  if (!d.regular || !s.regular || d.direct || s.direct) return false;
  if (d.device == s.device && d.inode == s.inode) return false;
  const auto length = static_cast<std::size_t>(n);
  if (overlaps(s.writeStart, s.writeLength, from, length)) return false;
  return !overlaps(d.readStart, d.readLength, to, length);
}

bool detail::flushPending(OpenFile& destination) {
  FileBuffer& b = *destination.buffer;
  std::size_t done = 0;
  while (done < b.writeLength) {
    const ssize_t w = pwrite(b.fd, b.writeData.get() + done, b.writeLength - done,
                             static_cast<off_t>(b.writeStart + static_cast<std::int64_t>(done)));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<std::size_t>(w);
  }
  b.diskSize = std::max(b.diskSize, b.writeStart + static_cast<std::int64_t>(b.writeLength));
  b.writeStart += static_cast<std::int64_t>(b.writeLength);
  b.writeLength = 0;
  return true;
}

void detail::noteCopiedUpTo(OpenFile& destination, std::int64_t end) {
  destination.buffer->diskSize = std::max(destination.buffer->diskSize, end);
  destination.size = std::max(destination.size, end);
}

void discardTemporary(File& file) { closeQuietly(detail::host(file)); }

bool isSameFile(std::string_view pathA, std::string_view pathB) {
  std::string b;
  struct stat sb;
  if (dosToHostPath(pathB, b) != ok || !lookAt(b, sb)) return false;
  return isSameFileAs(pathA, sb);
}

namespace {

// The file `now` shows at `at` (relative to `base`) is the one a search
// handed out under the name; its generation is read from a look through an
// open of it where what was listed has one.
bool isListedAt(const detail::Resolved& r, int base, const char* at, const struct stat& st, detail::ListedFile& now) {
  const detail::ListedFile* listed = r.parent != nullptr ? detail::listedFile(*r.parent, r.index) : nullptr;
  if (listed == nullptr || listed->id != now.id) return false;
  // No search lists a fifo or a socket, whatever inode number it got.
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return false;
  if (listed->hasGeneration && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
    const int fd =
        ::openat(base, at, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0));
    if (fd >= 0) {
      struct stat opened {};
      // Only a look at the same file counts.
      if (fstat(fd, &opened) == 0 && detail::listedLook(opened).id == now.id) detail::addGeneration(now, fd);
      ::close(fd);
    }
  }
  return detail::isSameListedFile(*listed, now);
}

}  // namespace

int deleteFile(std::string_view path, Listed listed) {
  detail::Resolved r;
  if (const int e = resolveOneFile(path, r); e != ok) return e;
  if (!r.exists) return fileNotFound;
  if (listed == Listed::same && r.parent == nullptr) return fileNotFound;
  // Looked at and removed through one handle on the directory, so that the
  // directory cannot be swapped between the two.
  const int directory = r.parent != nullptr ? detail::directoryHandle(*r.parent) : -1;
  const std::string& name = r.components.back();
  const char* at = directory >= 0 ? name.c_str() : r.hostPath.c_str();
  const int base = directory >= 0 ? directory : AT_FDCWD;
  struct stat st {};
  detail::ListedFile now;
  if (!detail::statWithBirth(base, at, 0, st, now))
    return errno == ENOENT ? fileNotFound : detail::errorFromErrno(errno);
  if (listed == Listed::same && !isListedAt(r, base, at, st, now)) return fileNotFound;
  if (S_ISDIR(st.st_mode) || isDosReadOnly(st)) return accessDenied;
  if (unlinkat(base, at, 0) != 0) return errno == ENOENT ? fileNotFound : detail::errorFromErrno(errno, true);
  if (r.parent != nullptr)
    detail::noteRemoved(*r.parent, r.index);
  else
    detail::forgetDirectory(parentOf(r.hostPath));
  return ok;
}

}  // namespace dos

namespace dos::testing {

int descriptorOf(const File& file) { return detail::host(file).fd; }
bool isWritable(const File& file) { return detail::host(file).writable; }
const std::string& hostPathOf(const File& file) { return detail::host(file).hostPath; }
const std::string& temporaryDestinationOf(const File& file) { return detail::host(file).temporaryFor; }
bool isUnnamed(const File& file) { return detail::host(file).unnamed; }
const std::array<unsigned char, 43>& bytesOf(const TransferArea& area) { return detail::searchArea(area).bytes; }

}  // namespace dos::testing
