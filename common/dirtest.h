#pragma once
// Whether a DOS path names an existing directory.
#include <string>

namespace common {

// Turns every "/" of `path` into "\" (callers pass a copy), then answers
// whether it names an existing directory, drive roots included: "\" is true
// without a look at the disk; files, missing paths and paths on drives that
// are not mounted are false. Never fails and writes nothing.
bool isDirectoryPath(std::string& path);

}  // namespace common
