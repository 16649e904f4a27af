// New files that appear whole or not at all: unnamed until complete where
// the host allows it, else a hidden temporary that signals remove.
#include "platform/dos/dos_new_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string_view>

#include "platform/dos/dos_internal.h"
#include "platform/program/signals.h"

namespace dos::detail {
namespace {

struct WriterHook {
  long stopAtWrite = 0;  // 0: never
  bool stopAtName = false;
  bool noTmpfile = false;
  bool noLink = false;
  bool noWriteback = false;  // as before the writeback was started ahead of the naming
  bool timeName = false;     // reports the span from the hidden link to the end of the rename
  long writes = 0;           // writes to the file made last
};

WriterHook& hook() {
  static WriterHook h;
  return h;
}

void readHook() {
  WriterHook fresh;
  const char* text = std::getenv("ORVEX_TEST_WRITER");
  std::string_view rest = text != nullptr ? text : "";
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view word = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    constexpr std::string_view stopAtWrite = "stop-at-write=";
    if (word.starts_with(stopAtWrite))
      fresh.stopAtWrite = std::atol(std::string(word.substr(stopAtWrite.size())).c_str());
    if (word == "stop-at-name") fresh.stopAtName = true;
    if (word == "no-tmpfile") fresh.noTmpfile = true;
    if (word == "no-link") fresh.noLink = true;
    if (word == "no-writeback") fresh.noWriteback = true;
    if (word == "time-name") fresh.timeName = true;
  }
  hook() = fresh;
}

void stopBeforeNaming() {
  if (hook().stopAtName) raise(SIGSTOP);
}

std::string parentOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

std::string baseOf(const std::string& hostPath) { return hostPath.substr(hostPath.find_last_of('/') + 1); }

// ".NAME." for a hidden name beside `target`, the name cut so that a suffix
// still fits a name of 255 bytes.
std::string hiddenNamePrefix(const std::string& target) { return "." + baseOf(target).substr(0, 200) + "."; }

// "DIR/.NAME." as a whole path, for the hidden temporary of file systems
// without unnamed files: the name cut further where the path would not fit
// PATH_MAX with its suffix.
std::string hiddenPrefix(const std::string& target) {
  const std::string directory = parentOf(target);
  const std::string start = (directory == "/" ? "" : directory) + "/.";
  std::string base = baseOf(target).substr(0, 200);
  constexpr std::size_t room = PATH_MAX - 1 - 7;  // the suffix: "." and six characters
  if (start.size() + base.size() > room) base.resize(room > start.size() ? room - start.size() : 0);
  return start + base + ".";
}

// The directory of a file to be named, held open, so that the names given
// in it are short whatever the length of its path.
struct DirectoryHandle {
  int fd = -1;
  explicit DirectoryHandle(const std::string& target)
      : fd(::open(parentOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
  ~DirectoryHandle() {
    if (fd >= 0) ::close(fd);
  }
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;
};

// A handle on a file (O_PATH: nothing is read), which keeps its inode alive.
struct PathHandle {
  int fd = -1;
  PathHandle(int directory, const std::string& name) : fd(::openat(directory, name.c_str(), O_PATH | O_CLOEXEC)) {}
  ~PathHandle() {
    if (fd >= 0) ::close(fd);
  }
  PathHandle(const PathHandle&) = delete;
  PathHandle& operator=(const PathHandle&) = delete;
};

std::int64_t nowNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

void reportNamingSpan(std::int64_t start) {
  if (!hook().timeName) return;
  dprintf(STDERR_FILENO, "orvex-writer: link to renamed %lld ns\n", static_cast<long long>(nowNanoseconds() - start));
}

std::string randomSuffix() {
  static constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(getpid())};
  std::string suffix(6, 'X');
  for (char& c : suffix) c = letters[random() % letters.size()];
  return suffix;
}

std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Links an open unnamed file to `name` in `directory`; -1 and errno as
// linkat gives them. Through /proc with AT_SYMLINK_FOLLOW, which needs no
// capability (AT_EMPTY_PATH would).
int linkDescriptor(int fd, int directory, const std::string& name) {
  if (hook().noLink) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return linkat(AT_FDCWD, descriptorPath(fd).c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW);
}

int openHiddenFile(const std::string& target, int& fd, std::string& hiddenPath) {
  std::string pattern = hiddenPrefix(target) + "XXXXXX";
  // The file and the handler's note to remove it come into being together.
  const signals::OrderlyBlock block;
  const int opened = mkostemp(pattern.data(), O_CLOEXEC);
  if (opened < 0) return errorFromErrno(errno, true);
  signals::addRemoval(pattern);
  forgetDirectory(parentOf(pattern));
  fd = opened;
  hiddenPath = pattern;
  return ok;
}

int writeAll(int fd, const char* data, std::size_t n, off_t offset) {
  while (n > 0) {
    const ssize_t w = pwrite(fd, data, n, offset);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return w < 0 ? errorFromErrno(errno, true) : diskFull;
    data += w;
    n -= static_cast<std::size_t>(w);
    offset += w;
  }
  return ok;
}

// A file system that can make unnamed files but not link them: the bytes go
// to a hidden temporary after all, which then replaces the target.
int copyToHiddenFile(int fd, const std::string& target) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return errorFromErrno(errno, true);
  int copy = -1;
  std::string hiddenPath;
  if (const int e = openHiddenFile(target, copy, hiddenPath); e != ok) return e;
  int e = ok;
  std::string block(1 << 20, '\0');
  for (off_t offset = 0; e == ok;) {
    const ssize_t r = pread(fd, block.data(), block.size(), offset);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) e = errorFromErrno(errno, false);
    if (r <= 0) break;
    e = writeAll(copy, block.data(), static_cast<std::size_t>(r), offset);
    offset += r;
  }
  if (e == ok && fchmod(copy, st.st_mode & 07777) != 0) e = errorFromErrno(errno, true);
  if (e == ok && geteuid() == 0 && fchown(copy, st.st_uid, st.st_gid) != 0) {
  }
  if (::close(copy) != 0 && e == ok && errno != EINTR) e = errorFromErrno(errno, true);
  if (e != ok) {
    removeHiddenFile(hiddenPath);
    return e;
  }
  return nameHiddenFile(hiddenPath, target);
}

// Whether a refused link means "not on this file system" (so the copy is
// worth trying) rather than a failure that a copy would meet as well.
bool linkUnsupported(int error) {
  return error != ENOSPC && error != EDQUOT && error != EROFS && error != EACCES && error != ENAMETOOLONG;
}

}  // namespace

int openNewFile(const std::string& target, int& fd, bool& unnamed, std::string& hiddenPath) {
  readHook();
  if (!hook().noTmpfile) {
    // Named later through /proc; where that is missing, the naming finds out
    // and copies the bytes to a hidden temporary instead.
    const int opened = ::open(parentOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (opened >= 0) {
      fd = opened;
      unnamed = true;
      hiddenPath.clear();
      return ok;
    }
  }
  unnamed = false;
  return openHiddenFile(target, fd, hiddenPath);
}

int nameUnnamedFile(int fd, const std::string& target, bool replacing) {
  // Names are given relative to the directory: a destination whose path
  // just fits PATH_MAX can be replaced as well as created.
  const DirectoryHandle directory(target);
  if (directory.fd < 0) return errorFromErrno(errno, true);
  const std::string name = baseOf(target);
  if (!replacing) {
    stopBeforeNaming();
    if (linkDescriptor(fd, directory.fd, name) == 0) return ok;
    if (errno != EEXIST) return linkUnsupported(errno) ? copyToHiddenFile(fd, target) : errorFromErrno(errno, true);
  }
  int linkError = 0;
  {
    // The old file, held open until the rename is done: its blocks are then
    // freed at the close, outside the span in which the hidden name exists.
    const PathHandle oldFile(directory.fd, name);
    // Between the link and the rename the hidden name would stay behind:
    // the orderly signals wait until both are done.
    const signals::OrderlyBlock block;
    const std::string prefix = hiddenNamePrefix(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string hidden = prefix + randomSuffix();
      const std::int64_t start = nowNanoseconds();
      if (linkDescriptor(fd, directory.fd, hidden) != 0) {
        linkError = errno;
        if (linkError == EEXIST) continue;
        break;
      }
      stopBeforeNaming();
      if (renameat(directory.fd, hidden.c_str(), directory.fd, name.c_str()) == 0) {
        reportNamingSpan(start);
        return ok;
      }
      const int e = errorFromErrno(errno, true);
      unlinkat(directory.fd, hidden.c_str(), 0);
      return e;
    }
  }
  return linkUnsupported(linkError) ? copyToHiddenFile(fd, target) : errorFromErrno(linkError, true);
}

void startWriteback(int fd) {
  if (hook().noWriteback) return;
  // Failure only means the rename starts the writeback itself, as it did.
  sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

int nameHiddenFile(const std::string& hiddenPath, const std::string& target) {
  stopBeforeNaming();
  int e = ok;
  if (rename(hiddenPath.c_str(), target.c_str()) != 0) {
    e = errorFromErrno(errno, true);
    unlink(hiddenPath.c_str());
  }
  signals::dropRemoval(hiddenPath);
  return e;
}

void removeHiddenFile(const std::string& hiddenPath) {
  unlink(hiddenPath.c_str());
  signals::dropRemoval(hiddenPath);
  forgetDirectory(parentOf(hiddenPath));
}

bool newFileWritesCounted() { return hook().stopAtWrite > 0; }

void countNewFileWrite() {
  WriterHook& h = hook();
  if (h.stopAtWrite > 0 && ++h.writes == h.stopAtWrite) raise(SIGSTOP);
}

}  // namespace dos::detail
