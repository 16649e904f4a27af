// PC64 files (P00, S00, U00, R00 ...): "C64File" and a 0x00, the C64 name in
// 16 bytes (0x00-filled) and a 0x00 at 24, the REL record length at 25, then
// the file as the C64 has it. The type is the extension's first letter.
#include <algorithm>
#include <cctype>

#include "common/container.h"
#include "common/image.h"
#include "common/image_bytes.h"

namespace image {

namespace {

// The type byte the extension's letter gives, 0 for none.
unsigned char typeForLetter(char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'D': return container::kClosedBit | container::typeDel;
    case 'S': return container::kClosedBit | container::typeSeq;
    case 'P': return container::kClosedBit | container::typePrg;
    case 'U': return container::kClosedBit | container::typeUsr;
    case 'R': return container::kClosedBit | container::typeRel;
    default: return 0;
  }
}

}  // namespace

Listing readPc64(std::string_view bytes, std::string_view extension) {
  Listing listing;
  listing.kind = Kind::pc64;
  listing.format = extension.empty() ? std::string("P00") : std::string(extension);
  Entry entry;
  entry.name = std::string(
      detail::withoutPadding(bytes.substr(std::min<std::size_t>(8, bytes.size()), 16), std::string_view("\0\xA0", 2)));
  entry.statedType = typeForLetter(extension.empty() ? '\0' : extension.front());
  entry.typeByte = entry.statedType;
  if (entry.typeByte == 0) {
    entry.typeByte = kPrgClosed;
    entry.typeDefaulted = true;
    entry.typeLetter =
        extension.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(extension.front())));
  }
  if ((entry.typeByte & container::kTypeMask) == container::typeRel)
    entry.recordLength = static_cast<int>(detail::byteAt(bytes, 25));
  if (bytes.size() < kPc64HeaderSize) {
    entry.problem = Problem::headerMissing;
  } else {
    entry.size = bytes.size() - kPc64HeaderSize;
    entry.blocks = blocksFor(entry.size);
    if (entry.size < 2) entry.problem = Problem::tooShort;
  }
  listing.entries.push_back(std::move(entry));
  return listing;
}

std::string detail::pc64FileBytes(std::string_view bytes) {
  return std::string(bytes.substr(std::min(kPc64HeaderSize, bytes.size())));
}

}  // namespace image
