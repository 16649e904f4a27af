#pragma once
// Copying a range of one open file into another as fast as the host allows:
// inside the kernel (copy_file_range) where the file systems allow it and the
// two ranges lie alike within their pages, else through one large buffer.
#include <cstdint>

#include "platform/dos/dos.h"

namespace dos {

// Copies up to n bytes from source position `from` to destination position
// `to` (1-based) and sets `copied` to the number that went over: all n, or
// fewer when the source ends first or the kernel cannot copy between these
// two files (a device, a pipe, a file system that refuses, a failure), and
// none for a range under 64 KiB, which the file's own buffers copy cheaper. The
// caller copies the rest through readAt/writeAt, which also gives 0x00 bytes
// past the source's end and meets and reports any failure, so nothing is
// reported here. Buffered writes of the destination go out first; the
// destination's size follows the copy. Works on any destination File,
// temporary files included.
void copyRange(File& destination, std::int64_t to, File& source, std::int64_t from, std::int64_t n,
               std::int64_t& copied);

}  // namespace dos
