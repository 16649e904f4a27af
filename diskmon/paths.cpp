/*
 * Builds a path as text only; an empty directory yields "\" plus name.
 */
#include "diskmon/paths.h"

namespace diskmon {

std::string joinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (path.empty() || path.back() != '\\') path += '\\';
  return path.append(name);
}

}  // namespace diskmon
