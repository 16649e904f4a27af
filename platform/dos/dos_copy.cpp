// Copies between open files: in the kernel (copy_file_range) or through one buffer.
#include "platform/dos/dos_copy.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/dos/dos_internal.h"
#include "platform/dos/dos_new_file.h"

namespace dos {

namespace {

// The largest request per call: the kernel copies at most about 2 GiB at once.
constexpr std::int64_t kMaxRequest = std::int64_t{1} << 30;
constexpr std::int64_t kPageSize = 4096;
// Ranges that lie differently within their pages (a container's data sit 254
// bytes off the raw file's) make the kernel's copy split every page in two,
// which measures some 40 percent slower on ext4 than reading and writing
// through a buffer of this size: as fast as cp, within the converter's 4 MiB
// of memory (half a MiB measured 4 percent slower).
constexpr std::size_t kBufferSize = 768 * 1024;
// Below this the file's own buffers cost fewer calls (none of their own).
constexpr std::int64_t kSmallestRange = 64 * 1024;

// Whole pages are moved (or their extents shared) by the kernel.
std::int64_t copyInKernel(int to, std::int64_t toOffset, int from, std::int64_t fromOffset, std::int64_t n) {
  off_t in = static_cast<off_t>(fromOffset), out = static_cast<off_t>(toOffset);
  std::int64_t copied = 0;
  while (copied < n) {
    const auto want = static_cast<std::size_t>(std::min(n - copied, kMaxRequest));
    const ssize_t r = copy_file_range(from, &in, to, &out, want, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;  // the source's end, or no kernel copy here: the caller goes on
    copied += r;
  }
  return copied;
}

// Stops at the source's end or at the first failure, for the caller to meet.
std::int64_t copyThroughBuffer(int to, std::int64_t toOffset, int from, std::int64_t fromOffset, std::int64_t n) {
  // No larger than the range needs: a small file costs a small buffer.
  const auto size = static_cast<std::size_t>(std::min(static_cast<std::int64_t>(kBufferSize), n + kPageSize));
  const std::unique_ptr<unsigned char[]> buffer = std::make_unique_for_overwrite<unsigned char[]>(size);
  std::int64_t copied = 0;
  while (copied < n) {
    // Writes end on page boundaries of the destination, so that every page
    // after the first is written whole.
    const std::int64_t room = static_cast<std::int64_t>(size) - (toOffset + copied) % kPageSize;
    const std::size_t want = static_cast<std::size_t>(std::min(n - copied, room));
    const ssize_t got = pread(from, buffer.get(), want, static_cast<off_t>(fromOffset + copied));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(got)) {
      const ssize_t w = pwrite(to, buffer.get() + done, static_cast<std::size_t>(got) - done,
                               static_cast<off_t>(toOffset + copied + static_cast<std::int64_t>(done)));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return copied + static_cast<std::int64_t>(done);
      done += static_cast<std::size_t>(w);
    }
    copied += got;
  }
  return copied;
}

}  // namespace

void copyRange(File& destinationFile, std::int64_t to, File& sourceFile, std::int64_t from, std::int64_t n,
               std::int64_t& copied) {
  copied = 0;
  if (n < kSmallestRange || to < 1 || from < 1) return;
  detail::OpenFile& destination = detail::host(destinationFile);
  const detail::OpenFile& source = detail::host(sourceFile);
  const std::int64_t toOffset = to - 1, fromOffset = from - 1;
  if (!detail::kernelMayCopy(destination, toOffset, source, fromOffset, n)) return;
  if (!destination.temporaryFor.empty() && detail::newFileWritesCounted()) return;
  if (!detail::flushPending(destination)) return;
  if (fromOffset % kPageSize == toOffset % kPageSize)
    copied = copyInKernel(destination.fd, toOffset, source.fd, fromOffset, n);
  else
    copied = copyThroughBuffer(destination.fd, toOffset, source.fd, fromOffset, n);
  detail::noteCopiedUpTo(destination, toOffset + copied);
}

}  // namespace dos
