#include "common/dirtest.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/dos.h"

namespace common {

bool isDirectoryPath(std::string& path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  if (path == "\\") return true;
  // Asked of the host directly: a search would judge a root by whether its
  // first entry happens to be a directory.
  std::string host;
  if (dos::dosToHostPath(path, host) != dos::ok) return false;
  struct stat info {};
  return ::stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace common
