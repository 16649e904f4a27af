#pragma once
// The walk through a C64 BASIC program stored in a container that makes its
// listing: bytes in, listing bytes out. Where the listing goes is the
// caller's business (the "E" dialog, the command line, tests).
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "diskmon/state.h"
#include "platform/dos/dos.h"

namespace diskmon {

// Where the walk hands the listing: its bytes in order, in blocks of whole
// lines (a line longer than a block comes in parts), and each line number as
// its line begins (for a progress window; may be empty).
struct ListingOutput {
  std::function<void(std::string_view bytes)> write;
  std::function<void(std::uint16_t lineNumber)> showLineNumber;
};

// The listing of the program stored in a container's bytes, CR LF after each
// line. Bytes past the end read as 0x00, so the walk always ends.
std::string exportProgram(const ListingTables& tables, std::span<const unsigned char> container);

// The same listing, read from an open container file through a bounded
// window and handed to `output`. A failing read ends the program with the
// failure report naming the container.
void exportContainerFile(const ListingTables& tables, dos::File& container, const ListingOutput& output);

// A line number as the progress window shows it: five cells, right-aligned.
std::string progressNumber(std::uint16_t lineNumber);

}  // namespace diskmon
