#pragma once
// The chunked copy, a loop of buffered reads and writes: what copyBytes does
// with whatever the kernel does not copy (devices, pipes, file systems that
// refuse, the 0x00 bytes past a short source).
#include <cstdint>

#include "platform/dos/dos.h"

namespace oxconv {

// Bytes read and written at a time while more than 256 remain.
constexpr std::int64_t kCopyChunk = 254;

// How a chunked copy went, for its tests.
struct CopyTally {
  std::int64_t chunks = 0;       // reads and writes of kCopyChunk bytes
  std::int64_t singleBytes = 0;  // reads and writes of one byte
};

// Copies `count` bytes from source position `from` to destination position
// `to` (positions 1-based): chunks of 254 bytes while more than 256 bytes
// remain, the rest byte by byte, each chunk read and then written. Nothing is
// copied for a count of 0 or less. Bytes past the end the source had when it
// was opened read as 0x00; a source that turns out shorter than that (another
// program shortened it meanwhile) ends the program with "Read fault", and so
// does any other failed read; a failed write with its failure report.
void copyByRule(dos::File& source, std::int64_t from, dos::File& destination, std::int64_t to, std::int64_t count,
                CopyTally* tally = nullptr);

}  // namespace oxconv
