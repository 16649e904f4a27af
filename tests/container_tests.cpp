// The OVX container layout shared by the three programs.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/container.h"

namespace {

using namespace std::string_literals;

// Only a view of the string's bytes, without a copy: the pointer is valid as long as the string
// lives unchanged.
const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

TEST(ContainerHeader, IsBuiltByteForByte) {
  const container::Header header = container::buildHeader(0xC000, 0x01020304, "MY GAME");
  // The s suffix keeps the zero byte in the load address, where a plain literal would end. Numbers
  // are stored low byte first: 0xC000 as 00 C0 at offset 5, 0x01020304 as 04 03 02 01 at offset 7.
  std::string expected = "C64\x01\x82\x00\xC0\x04\x03\x02\x01"s;
  // Must come before the replace below, which would throw on a string shorter than 31 bytes. It
  // also sets each byte that is not named here to zero.
  expected.resize(254, '\0');
  expected.replace(31, 7, "MY GAME");
  EXPECT_EQ(std::string(header.begin(), header.end()), expected);
  EXPECT_EQ(header.size(), 254u);
}

TEST(ContainerHeader, StoresNegativeLengthsAsTheirBits) {
  const container::Header header = container::buildHeader(0x0801, -2, "");
  // -2 is 0xFFFFFFFE in two's complement, so the lowest byte, FE, comes first.
  EXPECT_EQ(std::string(header.begin() + 7, header.begin() + 11), "\xFE\xFF\xFF\xFF"s);
  EXPECT_EQ(container::readLong(&header[container::kLengthOffset]), -2);
  EXPECT_EQ(container::readWord(&header[container::kLoadAddressOffset]), 0x0801);
}

TEST(ContainerMagic, ConverterAndListerNeedTheMarkerTheMonitorDoesNot) {
  struct Case {
    std::string start;
    bool magic;
    bool magicAndMarker;
  };
  // hasMagic looks at the three letters, case included; hasMagicAndMarker also wants 1 in the
  // fourth byte. Each start holds four bytes so that both have enough to read.
  for (const Case& c : std::vector<Case>{{"C64\x01"s, true, true},
                                         {"C64\x02"s, true, false},
                                         {"C64\x00"s, true, false},
                                         {"c64\x01"s, false, false},
                                         {"C65\x01"s, false, false},
                                         {"\x00\x00\x00\x00"s, false, false}}) {
    EXPECT_EQ(container::hasMagic(bytes(c.start)), c.magic) << c.start;
    EXPECT_EQ(container::hasMagicAndMarker(bytes(c.start)), c.magicAndMarker) << c.start;
  }
}

TEST(ContainerNumbers, AreLittleEndianAndSigned) {
  struct Case {
    std::string bytes;
    std::int32_t value;
  };
  // Each row is checked in both directions, reading and writing. The last three have the sign
  // boundary: FF FF FF 7F is the largest value, 00 00 00 80 the smallest, and all bits set is -1.
  for (const Case& c : std::vector<Case>{{"\x00\x00\x00\x00"s, 0},
                                         {"\x01\x00\x00\x00"s, 1},
                                         {"\x04\x03\x02\x01"s, 0x01020304},
                                         {"\xFF\xFF\xFF\x7F"s, std::numeric_limits<std::int32_t>::max()},
                                         {"\x00\x00\x00\x80"s, std::numeric_limits<std::int32_t>::min()},
                                         {"\xFF\xFF\xFF\xFF"s, -1}}) {
    EXPECT_EQ(container::readLong(bytes(c.bytes)), c.value);
    unsigned char out[4] = {};
    container::putLong(out, c.value);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), c.bytes);
  }
  unsigned char word[2] = {};
  // The low byte CD goes first, as with the four-byte numbers.
  container::putWord(word, 0xABCD);
  EXPECT_EQ(word[0], 0xCD);
  EXPECT_EQ(word[1], 0xAB);
  EXPECT_EQ(container::readWord(word), 0xABCD);
}

TEST(ExtendedName, IsCutOrFilledWithZerosAndReadBackWithoutThem) {
  struct Case {
    std::string name;
    std::string field;     // the 16 bytes stored
    std::string readBack;  // the name a reader gets
  };
  // A name of 17 characters loses its last one. One of exactly 16 fills the field with no closing
  // zero, so a reader must stop at the field's end. Only zeros at the end are removed on reading;
  // trailing spaces belong to the name.
  for (const Case& c : std::vector<Case>{{"AB", "AB" + std::string(14, '\0'), "AB"},
                                         {"AB  ", "AB  " + std::string(12, '\0'), "AB  "},
                                         {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
                                         {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
                                         {"", std::string(16, '\0'), ""},
                                         {"A\0B"s, "A\0B"s + std::string(13, '\0'), "A\0B"s},  // inner 0x00 bytes stay
                                         {"\xC4\x01z"s, "\xC4\x01z"s + std::string(13, '\0'), "\xC4\x01z"s}}) {
    const auto field = container::nameField(c.name);
    EXPECT_EQ(std::string(field.begin(), field.end()), c.field);
    EXPECT_EQ(container::readName(field.data()), c.readBack);
    const container::Header header = container::buildHeader(0, 0, c.name);
    // The header holds the same field at offsets 31 to 46. The 207 bytes from 47 to 253 must stay
    // zero, which shows that a long name does not spill over.
    EXPECT_EQ(std::string(header.begin() + 31, header.begin() + 47), c.field);
    EXPECT_EQ(std::string(header.begin() + 47, header.end()), std::string(207, '\0'));
  }
}

TEST(BlockCount, RoundsUpToWhole254ByteBlocks) {
  struct Case {
    std::int32_t length;
    std::int32_t blocks;
  };
  // 10240 is 40 blocks of 254 with 80 bytes left, hence 41. At the largest length, adding 253
  // before dividing would overflow 32 bits. The negative rows fit a quotient rounded down, less
  // one more when there is a remainder: -255 gives -2, then -3, while -254 divides evenly and
  // gives -1.
  for (const Case& c : std::vector<Case>{{0, 0},
                                         {1, 1},
                                         {253, 1},
                                         {254, 1},
                                         {255, 2},
                                         {508, 2},
                                         {509, 3},
                                         {10240, 41},
                                         {std::numeric_limits<std::int32_t>::max(), 8454661},
                                         // Negative lengths (a header with its top bit set) by the same formula.
                                         {-1, -2},
                                         {-254, -1},
                                         {-255, -3},
                                         {std::numeric_limits<std::int32_t>::min(), -8454662}}) {
    EXPECT_EQ(container::blockCount(c.length), c.blocks) << c.length;
  }
}

TEST(TypeNames, NameTheSevenCodesAndLeaveTheRestEmpty) {
  const std::vector<std::string> named = {"DEL", "SEQ", "PRG", "USR", "REL", "IBM", "DIR"};
  // The table must have an entry for all 16 codes; 7 to 15 are empty texts and not missing.
  for (size_t code = 0; code < 16; ++code)
    EXPECT_EQ(container::kTypeNames[code], code < named.size() ? named[code] : "") << code;
  EXPECT_EQ(container::kClosedBit | container::typePrg, 0x82);
  // 0xC2 is the closed PRG type 0x82 with bit 0x40 added. The mask must strip both flag bits to
  // leave the type 2.
  EXPECT_EQ(0xC2 & container::kTypeMask, container::typePrg);
  EXPECT_NE(0xC2 & container::kLockedBit, 0);
}

}  // namespace
