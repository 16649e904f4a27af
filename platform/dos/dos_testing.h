#pragma once
// What the DOS layer's own tests look at inside an open file and a search
// area, beyond what programs see (platform/dos.h). Programs never include it.
#include <array>
#include <string>

#include "platform/dos/dos.h"

namespace dos::testing {

// The host descriptor, -1 when closed.
int descriptorOf(const File& file);
// Opened with write access.
bool isWritable(const File& file);
// The host file: the hidden name of an uncommitted temporary, "" for an unnamed one.
const std::string& hostPathOf(const File& file);
// The host destination a temporary file replaces on commit, "" for other files.
const std::string& temporaryDestinationOf(const File& file);
// The temporary has no name in its directory yet.
bool isUnnamed(const File& file);

// The 43 bytes of the area as DOS lays them out.
const std::array<unsigned char, 43>& bytesOf(const TransferArea& area);

}  // namespace dos::testing
