#pragma once
// "V": the current entry's file, full screen and read-only, as a hex dump of
// its data with a PETSCII column. The first row names the file, its type and
// load address; Up/Down, PgUp/PgDn and Home/End move; ESC goes back to the
// list with the cursor where it was.
#include <string>
#include <string_view>
#include <vector>

#include "diskmon/state.h"

namespace diskmon {

void viewEntry(Monitor& monitor);

// The viewer's rows for a file: the heading, then one dump line per 16
// bytes. A PRG's first two bytes are its load address: its lines count from
// there; any other file's from offset 0.
struct ViewedFile {
  std::string heading;
  std::vector<std::string> lines;
};
ViewedFile viewedFile(std::string_view name, unsigned char typeByte, std::string_view bytes);

}  // namespace diskmon
