// The listing export's walk over container bytes, through the built-in
// tables: it must end on any input, never read or write out of bounds, and
// give whole CR LF lines, no more of them than the bytes can hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "diskmon/export.h"
#include "diskmon/tables.h"

namespace {

const diskmon::ListingTables& tables() {
  static const diskmon::ListingTables loaded = [] {
    diskmon::ListingTables t;
    if (!diskmon::buildTokenTables(diskmon::builtInTableText(), t)) std::abort();
    return t;
  }();
  return loaded;
}

std::size_t countLineEnds(const std::string& listing) {
  std::size_t count = 0;
  for (std::size_t at = listing.find("\r\n"); at != std::string::npos; at = listing.find("\r\n", at + 2)) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string listing = diskmon::exportProgram(tables(), std::span<const unsigned char>(data, size));
  // No fragment holds a CR or LF byte, so each line end is one line.
  if (listing.size() < 5 || listing[0] != ' ' || !listing.ends_with("\r\n")) std::abort();
  // Every line consumes at least five bytes; one more line may begin past the end.
  const std::size_t programBytes = size > 258 ? size - 258 : 0;
  if (countLineEnds(listing) > programBytes / 5 + 2) std::abort();
  return 0;
}
