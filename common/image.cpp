/*
 * Works out which kind of C64 image some bytes are, hands them to the reader for that kind, and
 * formats entries as directory lines. The readers return a listing that carries its kind, and the
 * later calls for a file's bytes or ranges branch on that stored kind instead of identifying the
 * image again. A listing must therefore stay paired with the bytes it came from. No state is kept
 * between calls.
 */
#include "common/image.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "common/container.h"
#include "common/image_bytes.h"

namespace image {

namespace {

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// Sizes of the disk images this reader knows, with and without error bytes.
constexpr std::array<std::size_t, 10> kDiskSizes = {174848, 175531, 196608, 197376, 205312,
                                                    206114, 349696, 351062, 819200, 822400};

bool isDiskExtension(std::string_view extension) {
  const std::string e = upper(extension);
  return e == "D64" || e == "D71" || e == "D81";
}

}  // namespace

// "C64" must match in exact case, while "TAPE" may be in any case. Fewer than 64 bytes never count
// as a tape, although only the first 32 are searched.
bool isTapeSignature(std::string_view bytes) {
  if (bytes.size() < 64 || !bytes.starts_with("C64")) return false;
  const std::string head = upper(bytes.substr(0, 32));
  return head.find("TAPE") != std::string::npos;
}

// The order matters: a signature outranks the size, so a tape of exactly 174848 bytes is still a
// tape. The extension comes last and only rescues disk images of an unlisted size.
Kind identify(std::string_view head, std::uint64_t size, std::string_view extension) {
  if (head.starts_with(kPc64Signature)) return Kind::pc64;
  if (isTapeSignature(head)) return Kind::tape;
  if (std::find(kDiskSizes.begin(), kDiskSizes.end(), size) != kDiskSizes.end()) return Kind::disk;
  if (isDiskExtension(extension)) return Kind::disk;
  return Kind::none;
}

Kind identify(std::string_view bytes, std::string_view extension) { return identify(bytes, bytes.size(), extension); }

Listing readImage(std::string_view bytes, std::string_view extension) {
  switch (identify(bytes, extension)) {
    case Kind::tape: return readTape(bytes);
    case Kind::disk: return walkDisk(bytes, extension);
    case Kind::pc64: return readPc64(bytes, extension);
    case Kind::none: break;
  }
  return {};
}

std::string fileBytes(std::string_view image, const Listing& listing, const Entry& entry) {
  if (!entry.isFile()) return {};
  switch (listing.kind) {
    case Kind::tape: return detail::tapeFileBytes(image, entry);
    case Kind::disk: return detail::diskFileBytes(image, listing, entry);
    case Kind::pc64: return detail::pc64FileBytes(image);
    case Kind::none: break;
  }
  return {};
}

std::vector<ByteRange> fileRanges(std::string_view image, const Listing& listing, const Entry& entry) {
  if (!entry.isFile()) return {};
  switch (listing.kind) {
    case Kind::tape:
      // The entry's size counts the two load address bytes, which are not part of this range,
      // hence the 2 taken off. With offset 1024, size 1002 and an image of 1500 bytes, the length
      // is min(1000, 476) = 476.
      return {{std::min<std::size_t>(entry.dataOffset, image.size()),
               std::min<std::size_t>(entry.size - 2,
                                     image.size() - std::min<std::size_t>(entry.dataOffset, image.size()))}};
    case Kind::disk: return detail::diskFileRanges(image, listing, entry);
    case Kind::pc64: return {{kPc64HeaderSize, image.size() - std::min(kPc64HeaderSize, image.size())}};
    case Kind::none: break;
  }
  return {};
}

unsigned char listedType(const Listing& listing, const Entry& entry) {
  if (listing.kind != Kind::disk || !entry.typeDefaulted) return entry.typeByte;
  constexpr unsigned char kUnknownCode = 7;
  // The closed and locked bits survive and only the code changes: 0xC6 becomes 0xC7.
  return static_cast<unsigned char>((entry.statedType & ~container::kTypeMask) | kUnknownCode);
}

std::string_view driveTypeName(unsigned char typeByte) {
  // The drive's own names: a 1581 partition is "CBM", codes past it "???".
  static constexpr std::array<std::string_view, 6> kDriveTypeNames = {"DEL", "SEQ", "PRG", "USR", "REL", "CBM"};
  const std::size_t code = typeByte & container::kTypeMask;
  return code < kDriveTypeNames.size() ? kDriveTypeNames[code] : std::string_view("???");
}

std::string directoryLine(int blocks, std::string_view name, unsigned char typeByte) {
  std::string line = std::to_string(blocks);
  // At least one blank follows the number: "12" is filled to 5 characters, "12345" grows to 6.
  line.resize(std::max<std::size_t>(line.size() + 1, 5), ' ');
  std::string quoted = "\"" + std::string(name) + "\"";
  std::replace(quoted.begin(), quoted.end(), '\xA0', ' ');
  // 18 is a 16-character name plus its two quotes; a longer name is kept whole and shifts the type
  // column.
  quoted.resize(std::max<std::size_t>(quoted.size(), 18), ' ');
  line += quoted;
  line += (typeByte & container::kClosedBit) ? ' ' : '*';
  line += driveTypeName(typeByte);
  if (typeByte & container::kLockedBit) line += '<';
  return line;
}

// Rounds up: 0 gives 0, 254 gives 1, 255 gives 2.
int blocksFor(std::size_t size) { return static_cast<int>((size + 253) / 254); }

}  // namespace image
