#pragma once
// The OVX container: a 254-byte header, then the C64 file as a C64 program
// file lies (load address, data). Shared by all three programs.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace container {

constexpr int kHeaderSize = 254;       // offsets 0-253
constexpr int kDataOffset = 256;       // first data byte, after the load address copy
constexpr int kMagicOffset = 0;        // "C64"
constexpr int kMarkerOffset = 3;       // 0x01
constexpr int kTypeOffset = 4;         // file type byte
constexpr int kLoadAddressOffset = 5;  // 16 bits
constexpr int kLengthOffset = 7;       // 32 bits, signed
constexpr int kNameOffset = 31;        // extended name, 16 bytes
constexpr int kNameSize = 16;
constexpr int kLoadCopyOffset = 254;  // load address copy, 16 bits

constexpr unsigned char kMarker = 0x01;
constexpr unsigned char kClosedBit = 0x80;
constexpr unsigned char kLockedBit = 0x40;
constexpr unsigned char kTypeMask = 0x0F;

enum TypeCode : int { typeDel = 0, typeSeq = 1, typePrg = 2, typeUsr = 3, typeRel = 4, typeIbm = 5, typeDir = 6 };

// Names of the 16 type codes; codes 7 to 15 have empty names.
extern const std::array<std::string_view, 16> kTypeNames;

using Header = std::array<unsigned char, kHeaderSize>;

// "C64" at offset 0 (the disk monitor's test).
bool hasMagic(const unsigned char* bytes);
// "C64" and the marker byte 0x01 (the converter's and the lister's test).
bool hasMagicAndMarker(const unsigned char* bytes);

std::uint16_t readWord(const unsigned char* bytes);
std::int32_t readLong(const unsigned char* bytes);
void putWord(unsigned char* bytes, std::uint16_t value);
void putLong(unsigned char* bytes, std::int32_t value);

// The header as the converter writes it: magic, marker, type 0x82, load
// address, data length, zeros, and the name cut to 16 bytes, 0x00-filled.
Header buildHeader(std::uint16_t loadAddress, std::int32_t dataLength, std::string_view extendedName);

// The 16 name bytes for a name: cut to 16, filled with 0x00.
std::array<unsigned char, kNameSize> nameField(std::string_view name);

// A stored name as read back: the 16 bytes less every trailing 0x00.
std::string readName(const unsigned char* field);

// Blocks of 254 bytes for a length: floor(L / 254) + sign(L mod 254), so
// 0 -> 0, 1..254 -> 1, 255 -> 2, -1 -> -2, -254 -> -1.
std::int32_t blockCount(std::int32_t length);

}  // namespace container
