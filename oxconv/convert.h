#pragma once
// The conversion driver: a container becomes a raw binary file (load address
// and data), any other source becomes a container.
//
// Failures end the program with dos::failureReport (a dos::ProgramExit is
// thrown). The destination is written as a temporary file beside it and put
// in place only once complete, so a failed run leaves it as it was.
#include <cstdint>
#include <string_view>

#include "oxconv/command.h"
#include "oxconv/source.h"
#include "platform/dos.h"

namespace oxconv {

// Chunk size of the copy rule.
constexpr std::int64_t kCopyChunk = 254;

// How a copy went, for tests of the copy rule.
struct CopyTally {
  std::int64_t chunks = 0;       // reads and writes of kCopyChunk bytes
  std::int64_t singleBytes = 0;  // reads and writes of one byte
};

// Copies `count` bytes from source position `from` to destination position
// `to` (positions 1-based): chunks of 254 bytes while more than 256 bytes
// remain, the rest byte by byte, each chunk read and then written. Nothing is
// copied for a count of 0 or less. Bytes past the source's end read as 0x00.
void copyBytes(dos::File& source, std::int64_t from, dos::File& destination, std::int64_t to, std::int64_t count,
               CopyTally* tally = nullptr);

// Prints the help screen.
void printHelp();

// Container to raw binary file: the L + 2 bytes from container position 255 on.
void convertToRaw(const ConversionSettings& settings, const SourceAnalysis& analysis);

// Any other source to a container: header, load address copy, L data bytes.
// Asks for the extended name when the prompt flag is set; settles
// settings.extendedName to the name written.
void convertToContainer(ConversionSettings& settings, const SourceAnalysis& analysis);

// Analyses the source and converts in the direction its kind decides.
void convertSource(ConversionSettings& settings);

// The whole run after the command tail is known: the help screen, or the
// conversion. Returns the exit status (0); failures end with a ProgramExit.
int runConverter(std::string_view commandTail, ConversionSettings& settings);

}  // namespace oxconv
