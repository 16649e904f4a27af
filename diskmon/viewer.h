#pragma once
// "V": the current entry's file, full screen and read-only. A BASIC program
// shows as its listing, as a C64's LIST shows it; any other file as a hex
// dump of its data with a PETSCII column. The first row names the file, its
// type and load address; Up/Down, PgUp/PgDn and Home/End move; ESC goes back
// to the list with the cursor where it was.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "diskmon/state.h"

namespace diskmon {

void viewEntry(Monitor& monitor);

// The viewer's rows for a file: the heading, then the rows below it. A PRG's
// first two bytes are its load address. A PRG that oxconv --to-text reads as
// a BASIC program (it loads at a BASIC start, or its lines read without a
// fault) gives its listing, each program line wrapped onto as many rows of
// kViewColumns as it needs, as the C64's screen wraps a long line. Any other
// file gives one dump line per 16 bytes, counted from the load address for a
// PRG, from offset 0 for any other type.
constexpr std::size_t kViewColumns = 80;
struct ViewedFile {
  std::string heading;
  std::vector<std::string> lines;
};
ViewedFile viewedFile(std::string_view name, unsigned char typeByte, std::string_view bytes);

// The listing of a program (load address, then data) as the viewer shows
// it: oxconv --to-text's plain text, keywords, letters and {mnemonics} in
// capitals, one string per program line. False (and `lines` empty) when the
// bytes are no BASIC program.
bool basicListing(std::string_view program, std::vector<std::string>& lines);

}  // namespace diskmon
