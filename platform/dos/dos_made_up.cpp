// Files under names the program makes up: compared with every host name of
// their directory, looked at without following links, written whole through
// the new-file layer with the name itself as the target.
#include "platform/dos/dos_made_up.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/dos/dos_internal.h"
#include "platform/dos/dos_new_file.h"
#include "platform/names/alias_rules.h"
#include "platform/names/dir_cache.h"
#include "platform/program/signals.h"

namespace dos {
namespace {

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

unsigned char asciiUpper(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

// Two host names that a case-insensitive view of the directory takes for one.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() == b.size() &&
      std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiUpper(x) == asciiUpper(y); }))
    return true;
  if (isAscii(a) && isAscii(b)) return false;
  return detail::upperDos(detail::hostNameToCp437(a)) == detail::upperDos(detail::hostNameToCp437(b));
}

MadeUpKind kindOf(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return MadeUpKind::regular;
  if (S_ISLNK(st.st_mode)) return MadeUpKind::symlink;
  if (S_ISDIR(st.st_mode)) return MadeUpKind::directory;
  if (S_ISFIFO(st.st_mode)) return MadeUpKind::fifo;
  if (S_ISSOCK(st.st_mode)) return MadeUpKind::socket;
  return MadeUpKind::device;
}

bool isReplaceable(MadeUpKind kind) { return kind == MadeUpKind::regular || kind == MadeUpKind::symlink; }

// A name of the directory that matches the made-up one, as lstat saw it.
struct Match {
  std::string name;
  struct stat st {};
};

// Every entry of the directory whose name matches `name` case-insensitively,
// in byte order; an entry that vanished meanwhile is left out.
int matchesIn(int directory, const std::string& name, std::vector<Match>& matches) {
  const int listing = dup(directory);
  if (listing < 0) return detail::errorFromErrno(errno);
  DIR* dir = fdopendir(listing);
  if (dir == nullptr) {
    const int e = errno;
    ::close(listing);
    return detail::errorFromErrno(e);
  }
  rewinddir(dir);
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view host = entry->d_name;
    if (host == "." || host == ".." || !sameIgnoringCase(host, name)) continue;
    Match m;
    m.name = std::string(host);
    if (fstatat(directory, m.name.c_str(), &m.st, AT_SYMLINK_NOFOLLOW) == 0) matches.push_back(std::move(m));
    errno = 0;
  }
  const int e = errno;
  closedir(dir);
  if (e != 0) return detail::errorFromErrno(e);
  std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) { return a.name < b.name; });
  return ok;
}

// Whether the regular file `match` holds exactly `bytes`: opened without
// following a link and without waiting on a fifo swapped in meanwhile.
int holdsBytes(int directory, const Match& match, std::string_view bytes, bool& same) {
  same = false;
  if (match.st.st_size != static_cast<off_t>(bytes.size())) return ok;
  const int fd = openat(directory, match.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return detail::errorFromErrno(errno);
  struct stat now {};
  int e = fstat(fd, &now) != 0 ? detail::errorFromErrno(errno) : ok;
  if (e == ok && (!S_ISREG(now.st_mode) || now.st_ino != match.st.st_ino || now.st_dev != match.st.st_dev ||
                  now.st_size != match.st.st_size)) {
    ::close(fd);
    return ok;
  }
  std::string held(bytes.size(), '\0');
  std::size_t got = 0;
  if (e == ok)
    e = detail::readFully(fd, reinterpret_cast<unsigned char*>(held.data()), held.size(), 0, got,
                          static_cast<std::int64_t>(held.size()));
  ::close(fd);
  same = e == ok && got == bytes.size() && held == bytes;
  return e;
}

int writeAll(int fd, std::string_view bytes) {
  off_t offset = 0;
  while (!bytes.empty()) {
    const ssize_t w = pwrite(fd, bytes.data(), bytes.size(), offset);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return w < 0 ? detail::errorFromErrno(errno, true) : diskFull;
    bytes.remove_prefix(static_cast<std::size_t>(w));
    offset += w;
  }
  return ok;
}

// Gives a complete new file the free name `target`, failing with fileExists
// when something took the name meanwhile (never replacing it); -1 where the
// host cannot do it this way, for the new-file layer's own naming.
int nameWithoutReplacing(int fd, bool unnamed, const std::string& hiddenPath, const std::string& target) {
  if (unnamed) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return ok;
  } else {
    if (renameat2(AT_FDCWD, hiddenPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      signals::dropRemoval(hiddenPath);
      return ok;
    }
  }
  return errno == EEXIST ? fileExists : -1;
}

// Writes the new file and gives it the name `target` (a host path whose last
// component is never followed: the link and the rename act on the name).
// `replaced` is what is there now, if anything; when nothing is, a file that
// takes the name meanwhile is not replaced either (fileExists).
int writeNewFile(const std::string& target, std::string_view bytes, const Match* replaced) {
  int fd = -1;
  bool unnamed = false;
  std::string hiddenPath;
  if (const int e = detail::openNewFile(target, fd, unnamed, hiddenPath); e != ok) return e;
  detail::countNewFileWrite();
  int e = writeAll(fd, bytes);
  const bool keepsMode = replaced != nullptr && S_ISREG(replaced->st.st_mode);
  if (e == ok) {
    const mode_t mask = umask(0);
    umask(mask);
    const mode_t mode = keepsMode ? replaced->st.st_mode & 07777 : 0666 & ~mask;
    if (fchmod(fd, mode) != 0) e = detail::errorFromErrno(errno, true);
    // Root keeps the owner of a file it replaces; others cannot and need not.
    if (e == ok && keepsMode && geteuid() == 0 && fchown(fd, replaced->st.st_uid, replaced->st.st_gid) != 0) {
    }
  }
  int named = -1;  // not yet
  if (e == ok && unnamed && replaced == nullptr) named = nameWithoutReplacing(fd, true, hiddenPath, target);
  if (e == ok && unnamed && named < 0) e = detail::nameUnnamedFile(fd, target, replaced != nullptr);
  if (named > 0) e = named;
  if (::close(fd) != 0 && e == ok && errno != EINTR) e = detail::errorFromErrno(errno, true);
  if (!unnamed) {
    if (e == ok && replaced == nullptr) named = nameWithoutReplacing(-1, false, hiddenPath, target);
    if (named > 0) e = named;
    if (e == ok && named < 0)
      e = detail::nameHiddenFile(hiddenPath, target);
    else if (e != ok)
      detail::removeHiddenFile(hiddenPath);
  }
  return e;
}

// A failure that the next write into the same directory would meet as well.
bool endsEveryWrite(int error, int directory) {
  if (error == diskFull || error == writeFault || error == notReady || error == tooManyOpenFiles) return true;
  if (error != accessDenied) return false;
  struct statvfs fs {};
  if (fstatvfs(directory, &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0) return true;
  return faccessat(directory, ".", W_OK | X_OK, AT_EACCESS) != 0;
}

// May the user write the regular file (as `cp` would)? For root, as for
// read-only files everywhere here, the owner's write bit decides.
bool mayWrite(int directory, const Match& match) {
  if ((match.st.st_mode & S_IWUSR) == 0) return false;
  return geteuid() == 0 || faccessat(directory, match.name.c_str(), W_OK, AT_EACCESS) == 0;
}

MadeUpResult failure(int error, bool endsAll) {
  MadeUpResult r;
  r.outcome = MadeUpOutcome::failed;
  r.error = error;
  r.endsEveryWrite = endsAll;
  return r;
}

// The whole decision and write within the opened directory.
MadeUpResult settle(int directory, const std::string& hostDir, const std::string& name, std::string_view bytes,
                    bool force, const detail::FileId& source) {
  std::vector<Match> matches;
  if (const int e = matchesIn(directory, name, matches); e != ok) return failure(e, true);
  MadeUpResult result;
  result.matches = static_cast<int>(matches.size());
  // The one to replace: the name in its own spelling, else the first twin.
  const Match* target = nullptr;
  for (const Match& m : matches)
    if (m.name == name) target = &m;
  if (target == nullptr && !matches.empty()) target = &matches.front();
  if (target != nullptr) {
    result.existing = kindOf(target->st);
    result.existingName = detail::hostNameToCp437(target->name);
  }
  if (matches.size() == 1 && result.existing == MadeUpKind::regular) {
    bool same = false;
    const int e = holdsBytes(directory, *target, bytes, same);
    if (e == ok && same) {
      result.outcome = MadeUpOutcome::unchanged;
      return result;
    }
    // A file that cannot be read cannot be told unchanged: it is kept.
    if (e != ok && !force) {
      result.outcome = MadeUpOutcome::failed;
      result.error = e;
      return result;
    }
  }
  if (target != nullptr && !isReplaceable(result.existing)) {
    result.outcome = MadeUpOutcome::inTheWay;
    return result;
  }
  if (target != nullptr && !force) {
    result.outcome = MadeUpOutcome::differs;
    return result;
  }
  if (target != nullptr && result.existing == MadeUpKind::regular &&
      detail::FileId{target->st.st_dev, target->st.st_ino} == source) {
    result.outcome = MadeUpOutcome::failed;
    result.error = sameFile;
    return result;
  }
  if (target != nullptr && result.existing == MadeUpKind::regular && !mayWrite(directory, *target)) {
    result.outcome = MadeUpOutcome::failed;
    result.error = accessDenied;
    return result;
  }
  const std::string spelling = target != nullptr ? target->name : name;
  const std::string path = (hostDir == "/" ? std::string() : hostDir) + "/" + spelling;
  const int e = writeNewFile(path, bytes, target);
  detail::forgetDirectory(hostDir);
  if (e == fileExists) {
    // Another program took the name while the file was written: it is kept.
    struct stat st {};
    result.existing =
        fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? kindOf(st) : MadeUpKind::regular;
    result.existingName = detail::hostNameToCp437(name);
    result.matches = 1;
    result.outcome = isReplaceable(result.existing) ? MadeUpOutcome::differs : MadeUpOutcome::inTheWay;
    return result;
  }
  if (e != ok) {
    result.outcome = MadeUpOutcome::failed;
    result.error = e;
    result.endsEveryWrite = endsEveryWrite(e, directory);
    return result;
  }
  result.outcome = MadeUpOutcome::written;
  return result;
}

// The host directory of a DOS directory part ("" for the current directory).
int hostDirectoryOf(const std::string& dosDirectory, std::string& hostDir) {
  detail::Resolved r;
  if (const int e = detail::resolve(dosDirectory.empty() ? std::string_view(".") : std::string_view(dosDirectory), r);
      e != ok)
    return e;
  if (!r.exists || !detail::isDirectory(r.hostPath)) return pathNotFound;
  hostDir = r.hostPath;
  return ok;
}

}  // namespace

MadeUpResult writeMadeUpFile(std::string_view dosPath, std::string_view bytes, bool force, std::string_view source) {
  std::string dosDirectory, last;
  detail::splitLast(dosPath, dosDirectory, last);
  if (last.empty() || last == "." || last == "..") return failure(fileNotFound, false);
  std::string hostDir;
  if (const int e = hostDirectoryOf(dosDirectory, hostDir); e != ok) return failure(e, true);
  const std::string name = detail::newHostName(last);
  if (name.find('/') != std::string::npos) return failure(fileNotFound, false);
  const int directory = ::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return failure(detail::errorFromErrno(errno), true);
  detail::FileId sourceId;
  std::string sourceHost;
  struct stat st {};
  if (!source.empty() && dosToHostPath(source, sourceHost) == ok && stat(sourceHost.c_str(), &st) == 0)
    sourceId = {st.st_dev, st.st_ino};
  MadeUpResult result = settle(directory, hostDir, name, bytes, force, sourceId);
  ::close(directory);
  return result;
}

int makeDirectory(std::string_view dosPath) {
  std::string dosDirectory, last;
  detail::splitLast(dosPath, dosDirectory, last);
  while (last.empty() && !dosDirectory.empty() &&
         (dosDirectory.back() == '\\' || dosDirectory.back() == '/')) {  // "OUT\" names OUT
    dosDirectory.pop_back();
    detail::splitLast(std::string(dosDirectory), dosDirectory, last);
  }
  if (last.empty() || last == "." || last == "..") return accessDenied;
  std::string parent;
  if (const int e = hostDirectoryOf(dosDirectory, parent); e != ok) return e;
  const std::string name = detail::newHostName(last);
  if (name.find('/') != std::string::npos) return pathNotFound;
  const std::string path = (parent == "/" ? std::string() : parent) + "/" + name;
  if (mkdir(path.c_str(), 0777) != 0) {
    if (errno != EEXIST) return detail::errorFromErrno(errno, true);
    // A file or a link to nowhere there: the path names no directory.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? accessDenied : pathNotFound;
  }
  detail::noteCreated(parent, name, DT_DIR);
  return ok;
}

}  // namespace dos
