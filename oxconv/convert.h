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
#include "platform/dos/dos.h"

namespace oxconv {

// Copies `count` bytes from source position `from` to destination position
// `to` (positions 1-based), giving the same bytes as the chunked copy
// (copyByRule): the bulk goes over inside the kernel where the file systems
// allow it, the rest through that loop, which gives 0x00 bytes past the
// source's end and ends the program with the failure report of a failed read
// or write.
// Nothing is copied for a count of 0 or less.
void copyBytes(dos::File& source, std::int64_t from, dos::File& destination, std::int64_t to, std::int64_t count);

// Prints the help screen.
void printHelp();

// Container to raw binary file: the L + 2 bytes from container position 255
// on. `source` is the open source the analysis read; it is closed.
void convertToRaw(const ConversionSettings& settings, const SourceAnalysis& analysis, dos::File& source);

// Any other source to a container: header, load address copy, L data bytes.
// Asks for the extended name when the prompt flag is set; settles
// settings.extendedName to the name written. Then writes the disagreement
// note, if any. `source` is the open source the analysis read; it is closed.
void convertToContainer(ConversionSettings& settings, const SourceAnalysis& analysis, dos::File& source);

// Opens and analyses the source and converts in the direction its kind decides.
void convertSource(ConversionSettings& settings);

// The whole run after the command tail is known: the help screen, or the
// conversion. Returns the exit status (0); failures end with a ProgramExit.
// Words of the tail from `namesFrom` on are file names only.
int runConverter(std::string_view commandTail, ConversionSettings& settings, int namesFrom = kWordSlots);

}  // namespace oxconv
