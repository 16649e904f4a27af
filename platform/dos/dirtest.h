#pragma once
// Whether a DOS path names an existing directory.
#include <string_view>

namespace dos {

// True when `path` names an existing directory, drive roots included ("/" and
// "\" separate alike): "\" is true without a look at the disk; files, missing
// paths and paths on drives that are not mounted are false. Never fails and
// changes nothing (not the current drive or directory either).
bool isDirectoryPath(std::string_view path);

}  // namespace dos
