#include "platform/dos/dirtest.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "platform/dos/dos.h"

namespace dos {

bool isDirectoryPath(std::string_view path) {
  std::string dosPath(path);
  std::replace(dosPath.begin(), dosPath.end(), '/', '\\');
  if (dosPath == "\\") return true;
  // Asked of the host directly: a search would judge a root by whether its
  // first entry happens to be a directory.
  std::string host;
  if (dosToHostPath(dosPath, host) != ok) return false;
  struct stat info {};
  return ::stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace dos
