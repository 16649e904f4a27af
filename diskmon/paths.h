#pragma once
// DOS path texts of the disk monitor.
#include <string>
#include <string_view>

namespace diskmon {

// `name` in `directory`: one "\" between them, none added when the
// directory already ends with one ("\" + "GAMES" -> "\GAMES").
std::string joinPath(std::string_view directory, std::string_view name);

}  // namespace diskmon
