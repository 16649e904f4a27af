// Collections as people have them: disk images written by cc1541 and
// cbmconvert, PC64 files, tape images in each layout, with real cc65
// programs inside; every file extracted byte for byte by
// `oxconv --all-entries`, listed by `oxlist --inside`, and damaged images
// reported without a crash, a hang or a file written as if whole.
#include <gtest/gtest.h>
#include <locale.h>

#include <algorithm>
#include <clocale>
#include <cwchar>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "common/image.h"
#include "common/petscii_display.h"
#include "oxconv/extract.h"
#include "tests/images_tools.h"
#include "tests/scratch_drive.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using orvex::test::c64Programs;
using orvex::test::makeTape;
using orvex::test::noiseBytes;
using orvex::test::readHostFile;
using orvex::test::shell;
using orvex::test::shellQuoted;
using orvex::test::TapeFile;
using orvex::test::tapeFile;
using orvex::test::TapeLayout;
using orvex::test::writeHostFile;

// What one program run left behind. A status of -1 means that nothing has run yet; report holds
// standard error, kept apart from output because the tests check the two streams separately.
struct Outcome {
  int status = -1;
  std::string output;
  std::string report;
};

// A file that goes onto an image: its host name (for the tools), C64 name, type and bytes.
struct Source {
  // It stays empty in sources that only serve as expectations, as in the tape tests, where no tool
  // needs a host file.
  std::string hostName;      // lower case: the tools turn it into PETSCII upper case
  std::string c64Name;       // as the directory holds it
  std::string type;          // PRG, SEQ, USR
  std::string bytes;         // load address and data
  std::string options = "";  // cc1541 options for this file
};

std::vector<Source> collection() {
  const auto& programs = c64Programs();
  return {{"hello.prg", "HELLO", "PRG", programs[0]},
          {"sum.prg", "SUM", "PRG", programs[1]},
          {"big.prg", "BIG", "PRG", programs[2]},
          {"notes.seq", "NOTES", "SEQ", noiseBytes(3000, 1)},
          {"save.usr", "SAVE", "USR", noiseBytes(254, 2)}};
}

// The directory's type byte for a closed file: bit 7 (0x80) marks it closed and the low bits carry
// the type code, so SEQ is 0x80 + 1. Whatever is not SEQ, USR or REL falls through to PRG, 0x82.
unsigned char typeByteOf(std::string_view type) {
  if (type == "SEQ") return 0x81;
  if (type == "USR") return 0x83;
  if (type == "REL") return 0x84;
  return 0x82;
}

// The container's C64 file: everything from offset 254 on.
std::string c64FileOf(const std::string& container) { return container.size() >= 254 ? container.substr(254) : ""; }

// The fixture behind the image tests. A test makes an image in the scratch root, mostly through
// tool() or makeTape, runs oxconv or oxlist on it with run(), and compares what lies in out/ and
// in the captured streams with the sources it started from.
class Images : public orvex::test::ScratchDrive {
 protected:
  // The streams are captured in io/ and the host files lie in tools/, so that out/ holds nothing
  // but containers and outNames() can be compared with an exact list.
  Images() : ScratchDrive({.prefix = "images", .directories = {"io", "out", "tools"}}) {}

  // Commands change directory before they use these paths, so a path handed to a tool must come
  // from here and not be written relative to the root.
  fs::path at(const std::string& name) const { return root_ / name; }

  // Runs a built program with C: on the scratch directory, within a time limit.
  Outcome run(std::string_view program, const std::vector<std::string>& arguments) const {
    const fs::path binary = fs::path(ORVEX_BINARY_DIR) / program / program;
    // C: is the scratch root, which is why the reports expected below read C:\T.T64 and the like.
    // The timeout turns a hang into a status other than the 0 or 1 the tests expect, so an endless
    // loop fails its test and does not stall the suite.
    std::string command = "cd " + shellQuoted(root_) + " && HOME=" + shellQuoted(root_) +
                          " ORVEX_DRIVES=C=" + shellQuoted(root_) + " timeout 60 " + shellQuoted(binary);
    // Every argument is quoted on its own; without that the shell would take "/?" for a file name
    // pattern and the "$" or blanks of a name for its own syntax.
    for (const auto& a : arguments) command += " " + shellQuoted(a);
    // Standard input is empty, so a program that asked a question would read the end of the file
    // at once and not wait. Each run overwrites the two capture files, so they must be read before
    // the next run.
    command += " </dev/null >" + shellQuoted(at("io/stdout")) + " 2>" + shellQuoted(at("io/stderr"));
    Outcome o;
    o.status = shell(command);
    o.output = readHostFile(at("io/stdout"));
    o.report = readHostFile(at("io/stderr"));
    return o;
  }
  // Extracts into out/, which the fixture has already made. The extra arguments go after the
  // directory, as in extract("n.d64", {"--force"}).
  Outcome extract(const std::string& image, std::vector<std::string> more = {}) const {
    std::vector<std::string> arguments = {"--all-entries", image, "out"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return run("oxconv", arguments);
  }

  // Writes the sources as host files into tools/ and runs a tool there.
  void tool(const std::string& command, const std::vector<Source>& sources) const {
    for (const Source& s : sources) writeHostFile(at("tools/" + s.hostName), s.bytes);
    // ASSERT_EQ returns from the function it stands in, so this helper has to return void, and a
    // failure here ends tool() but not the test that called it. The failed command is printed
    // because its own output is thrown away.
    ASSERT_EQ(shell("cd " + shellQuoted(at("tools")) + " && " + command + " >/dev/null 2>&1"), 0) << command;
  }

  // Builds a disk with cc1541 and returns the image's name. The options given apply to the whole
  // disk and come first; those of a Source come just before its own -T, -f and -w, since cc1541
  // takes the file options it has read when it meets -w.
  std::string cc1541(const std::string& image, const std::vector<Source>& sources, const std::string& options = "") {
    std::string command = "cc1541 -q " + options;
    // For hello.prg this adds "-T PRG -f hello -w hello.prg": the directory name is the host name
    // up to its dot, in lower case, which arrives on the disk as HELLO. The host name and c64Name
    // of a Source must therefore agree.
    for (const Source& s : sources)
      command +=
          " " + s.options + " -T " + s.type + " -f " + s.hostName.substr(0, s.hostName.find('.')) + " -w " + s.hostName;
    command += " " + shellQuoted(at(image));
    tool(command, sources);
    return image;
  }

  // The options carry the output format and, for a disk, the quoted image path, for example "-D4"
  // and then the path; with -P there is no image and the PC64 files land in tools/. The returned
  // string is empty, so callers keep the image name themselves.
  std::string cbmconvert(const std::string& options, const std::vector<Source>& sources) {
    std::string command = "cbmconvert -v0 " + options;
    for (const Source& s : sources) command += " " + s.hostName;
    tool(command, sources);
    return {};
  }

  std::string outFile(const std::string& name) const { return readHostFile(at("out/" + name)); }
  // Sorted, because a directory iterator promises no order. Expected lists must be in byte order
  // too, in which "A.OVX" comes before "A_2.OVX" because the dot sorts before the underscore.
  std::vector<std::string> outNames() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(at("out"))) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Every source came out as NAME.OVX: its bytes, type byte and extended name.
  void expectExtracted(const std::vector<Source>& sources, const Outcome& o) const {
    EXPECT_EQ(o.status, 0) << o.output << o.report;
    for (const Source& s : sources) {
      const std::string container = outFile(s.c64Name + ".OVX");
      // The checks below index into the container, so an empty one ends the helper here; the
      // sources after it are then not looked at.
      ASSERT_FALSE(container.empty()) << s.c64Name << "\n" << o.output;
      EXPECT_EQ(c64FileOf(container), s.bytes) << s.c64Name;
      // The container keeps the C64 type byte at offset 4, so a SEQ file must show 0x81 there and
      // not the PRG value.
      EXPECT_EQ(static_cast<unsigned char>(container[4]), typeByteOf(s.type)) << s.c64Name;
      // The full C64 name stands at offsets 31 to 46, filled up with zero bytes: HELLO is followed
      // by eleven of them. The length 16 - size() is unsigned, so a source name must not be longer
      // than 16 characters.
      EXPECT_EQ(container.substr(31, 16), s.c64Name + std::string(16 - s.c64Name.size(), '\0'));
      EXPECT_NE(o.output.find("\"" + s.c64Name + "\""), std::string::npos) << o.output;
    }
  }

  // cbmconvert's own extraction of the image gives the same bytes.
  void expectSecondOpinion(const std::string& flag, const std::string& image, const std::vector<Source>& sources) {
    // Compares another program's reading with the containers in out/, not with the sources, so
    // extract() must have run on the same image before. The flag names the kind of image: -d for a
    // disk, -t for a tape.
    const fs::path dir = at("opinion");
    // Starts from an empty directory, so that a file left by an earlier call cannot pass for one
    // of this image.
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_EQ(shell("cd " + shellQuoted(dir) + " && cbmconvert -v0 -N " + flag + " " + shellQuoted(at(image)) +
                    " >/dev/null 2>&1"),
              0);
    for (const Source& s : sources) {
      // The expected host file is the C64 name and the type in lower case, such as hello.prg. The
      // lambdas take unsigned char because tolower is undefined for negative values, which a plain
      // char above 0x7F can have.
      std::string lower = s.c64Name;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      std::string type = s.type;
      std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
      EXPECT_EQ(readHostFile(dir / (lower + "." + type)), c64FileOf(outFile(s.c64Name + ".OVX"))) << s.c64Name;
    }
  }
};

// ------------------------------------------------------- disk images ---

struct DiskCase {
  std::string label;
  // The last three characters must be the format's extension, since the test cuts them off and
  // hands them to readImage.
  std::string image;
  std::string cc1541Options;  // "" and a cbmconvert flag for images cbmconvert writes
  std::string cbmconvertFlag;
  // One byte for each sector of the image: 683 for 35 tracks of a 1541, 768 for 40 tracks (5 more
  // tracks of 17 sectors), 3200 for a 1581 (80 tracks of 40).
  std::size_t errorBytes = 0;  // appended: one 0x01 ("no error") per sector
  std::string expectedFormat;
};

class DiskImages : public Images, public ::testing::WithParamInterface<DiskCase> {};

// Three readings of one image have to agree: readImage called directly must name the format,
// oxconv must give back the bytes, and for the plain images cbmconvert must find the same bytes.
TEST_P(DiskImages, EveryFileComesOutByteForByte) {
  const DiskCase& c = GetParam();
  const std::vector<Source> sources = collection();
  // An empty cbmconvertFlag picks cc1541 as the maker. Both makers get the same collection, so a
  // difference between the cases comes from the image layout.
  if (c.cbmconvertFlag.empty()) {
    cc1541(c.image, sources, c.cc1541Options);
  } else {
    cbmconvert(c.cbmconvertFlag + " " + shellQuoted(at(c.image)), sources);
  }
  // The error bytes follow the last sector, so a 35-track image grows from 174848 to 175531 bytes.
  // The reader has to accept that size as D64 without taking the tail for sectors.
  if (c.errorBytes > 0) writeHostFile(at(c.image), readHostFile(at(c.image)) + std::string(c.errorBytes, '\x01'));
  const image::Listing listing = image::readImage(readHostFile(at(c.image)), c.image.substr(c.image.size() - 3));
  EXPECT_EQ(listing.format, c.expectedFormat);
  const Outcome o = extract(c.image);
  expectExtracted(sources, o);
  // expectExtracted looks only for the names it knows; the count shows that no further container
  // was written.
  EXPECT_EQ(outNames().size(), sources.size());
  // The cross-check is left out for images with error bytes and for the 40-track ones, which carry
  // cc1541 options.
  if (c.errorBytes == 0 && c.cc1541Options.empty()) expectSecondOpinion("-d", c.image, sources);
}

// Each format comes from both makers where possible, and the label becomes part of the test's
// name, so it may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Makers, DiskImages,
                         ::testing::Values(DiskCase{"Cc1541D64", "a.d64", "", "", 0, "D64"},
                                           DiskCase{"Cc1541D64WithErrorBytes", "a.d64", "", "", 683, "D64"},
                                           DiskCase{"Cc1541D64FortyTracks", "a.d64", "-4", "", 0, "D64"},
                                           DiskCase{"Cc1541D64FortyTracksWithErrorBytes", "a.d64", "-4", "", 768,
                                                    "D64"},
                                           DiskCase{"Cc1541D71", "a.d71", "", "", 0, "D71"},
                                           DiskCase{"Cc1541D81", "a.d81", "", "", 0, "D81"},
                                           DiskCase{"CbmconvertD64", "b.d64", "", "-D4", 0, "D64"},
                                           DiskCase{"CbmconvertD71", "b.d71", "", "-D7", 0, "D71"},
                                           DiskCase{"CbmconvertD81", "b.d81", "", "-D8", 0, "D81"},
                                           DiskCase{"CbmconvertD81WithErrorBytes", "b.d81", "", "-D8", 3200, "D81"}),
                         [](const auto& info) { return info.param.label; });

// A REL file: its data chain only (the side sectors are no data), and its
// record length in the line. The PC64 R00 file gives cbmconvert the length.
TEST_F(Images, RelativeFileKeepsItsDataAndTellsItsRecordLength) {
  // 40 records of 64 bytes make 2560 bytes, a little over ten sectors, so the chain has eleven
  // sectors and the last is nearly empty.
  const std::string records = noiseBytes(64 * 40, 7);
  // cbmconvert takes the name's 16 bytes as they stand: padded the C64 way.
  std::string r00 = "C64File\0RECORDS"s + std::string(9, '\xA0') + "\0\x40"s + records;
  // The header is 26 bytes: the signature with its zero byte (8), the name filled up to 16 with
  // 0xA0, a zero byte, and the record length 0x40, which is 64. The string literals need their s
  // suffix, or they would end at the first zero byte.
  writeHostFile(at("tools/records.r00"), r00);
  ASSERT_EQ(shell("cd " + shellQuoted(at("tools")) + " && cbmconvert -v0 -p -D4 " + shellQuoted(at("r.d64")) +
                  " records.r00 >/dev/null 2>&1"),
            0);
  const Outcome o = extract("r.d64");
  EXPECT_EQ(o.status, 0) << o.output;
  // Equality with the records alone shows that the side sectors, which index a REL file's data,
  // did not slip into the container.
  EXPECT_EQ(c64FileOf(outFile("RECORDS.OVX")), records);
  EXPECT_EQ(static_cast<unsigned char>(outFile("RECORDS.OVX")[4]), 0x84);
  EXPECT_NE(o.output.find("REL  RECORDS.OVX, record length 64"), std::string::npos) << o.output;
}

// Closed and locked bits as the directory gives them; an unclosed file comes
// out as what it is, with the closed bit clear, and the line says so.
TEST_F(Images, TypeBytesComeFromTheDirectory) {
  const std::string p = c64Programs()[0];
  writeHostFile(at("tools/p.prg"), p);
  // One program under three names gives three directory states: -O leaves the entry unclosed, -P
  // locks it, and -T DEL gives it type code 0. The bytes are equal, so only the type bytes can
  // tell the containers apart.
  ASSERT_EQ(shell("cd " + shellQuoted(at("tools")) +
                  " && cc1541 -q -f open -O -w p.prg -f locked -P -w p.prg "
                  "-T DEL -f gone -w p.prg " +
                  shellQuoted(at("t.d64")) + " >/dev/null 2>&1"),
            0);
  const Outcome o = extract("t.d64");
  EXPECT_EQ(o.status, 0) << o.output;
  // 0x02 is PRG without the closed bit 0x80.
  EXPECT_EQ(static_cast<unsigned char>(outFile("OPEN.OVX")[4]), 0x02);
  // 0xC2 is the closed bit 0x80, the locked bit 0x40 and the PRG code 2.
  EXPECT_EQ(static_cast<unsigned char>(outFile("LOCKED.OVX")[4]), 0xC2);
  // 0x80 is a closed entry of type code 0, DEL. It still has a sector chain, so it is extracted
  // like the others and not treated as a scratched entry, whose whole type byte is zero.
  EXPECT_EQ(static_cast<unsigned char>(outFile("GONE.OVX")[4]), 0x80);
  for (const char* name : {"OPEN.OVX", "LOCKED.OVX", "GONE.OVX"}) EXPECT_EQ(c64FileOf(outFile(name)), p);
  // The marks are those of a C64 directory: a star before the type of an unclosed file and "<"
  // after the type of a locked one.
  EXPECT_NE(o.output.find("*PRG  OPEN.OVX, unclosed file"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("PRG<  LOCKED.OVX"), std::string::npos) << o.output;
}

// 144 files fill the 1541 directory track; every one comes out.
TEST_F(Images, AFullDirectoryOf144Files) {
  // Track 18 has 19 sectors; one is the header and the other 18 hold 8 entries each, which gives
  // 144. Lengths rise by 7 bytes from 102 to 1103, so two files mixed up by the directory walk
  // would differ in length as well as in content.
  std::vector<Source> sources;
  for (int i = 0; i < 144; ++i)
    sources.push_back({"f" + std::to_string(i) + ".prg", "F" + std::to_string(i), "PRG",
                       "\x01\x08"s + noiseBytes(static_cast<std::size_t>(100 + i * 7), static_cast<unsigned>(i))});
  cc1541("full.d64", sources);
  const Outcome o = extract("full.d64");
  expectExtracted(sources, o);
  EXPECT_EQ(outNames().size(), 144u);
}

// ---------------------------------------------------- damaged disks ---

// Byte offset of a 1541 sector in a 35-track image.
std::size_t d64Offset(int track, int sector) {
  // The outer tracks hold more sectors than the inner ones, so the offset has to be summed track
  // by track. For 18/1, 17 tracks of 21 sectors give 357 sectors or 91392 bytes, and one sector
  // more gives 91648. The sector is not checked against its track, so callers must pass one that
  // exists.
  std::size_t offset = 0;
  for (int t = 1; t < track; ++t) offset += (t <= 17 ? 21 : t <= 24 ? 19 : t <= 30 ? 18 : 17) * 256u;
  return offset + static_cast<std::size_t>(sector) * 256;
}
// Directory entry i (of the first directory sector) at 18/1.
std::size_t entryOffset(int i) { return d64Offset(18, 1) + 32 * static_cast<std::size_t>(i); }

// One way of damaging the disk and all that both programs must make of it. A status of 1 also
// demands a report on standard error, and insideStatus differs from status where only a file's own
// chain is hurt.
struct DamageCase {
  std::string label;
  std::function<void(std::string&)> damage;  // changes the good image (files A, B, C)
  int status;                                // expected exit status
  // Names without .OVX and in sorted order, because the list is compared as a whole with
  // outNames().
  std::vector<std::string> written;          // containers expected whole
  std::string lineText;                      // a text the output holds
  // It stays 0 for a broken file chain: the lister shows the entry from the directory, while the
  // extraction has to follow the chain and fails.
  int insideStatus = 0;                      // oxlist --inside: 1 when it reports lineText on standard error
};

class DamagedDisks : public Images, public ::testing::WithParamInterface<DamageCase> {};

// Three files, A (several sectors), B and C, by cc1541; then the damage.
TEST_P(DamagedDisks, ReportTheDamageAndWriteOnlyWholeFiles) {
  const DamageCase& c = GetParam();
  // The option -r 19 keeps C's sectors from track 19 on. The case that cuts the image after track
  // 18 depends on it: A and B lie before the cut and stay whole, and C is lost.
  const std::vector<Source> sources = {{"a.prg", "A", "PRG", c64Programs()[2]},
                                       {"b.prg", "B", "PRG", c64Programs()[0]},
                                       {"c.seq", "C", "SEQ", noiseBytes(600, 3), "-r 19"}};
  cc1541("d.d64", sources);
  std::string bytes = readHostFile(at("d.d64"));
  // The damage is done on the bytes in memory and written back under the same name, so the
  // programs never see the undamaged image.
  c.damage(bytes);
  writeHostFile(at("d.d64"), bytes);
  const Outcome o = extract("d.d64");
  EXPECT_EQ(o.status, c.status) << o.output << o.report;
  // Reads as "status 1 implies a report": a run that fails must also say why on standard error.
  EXPECT_TRUE(o.status != 1 || !o.report.empty()) << "exit status 1 without a report\n" << o.output;
  EXPECT_NE(o.output.find(c.lineText), std::string::npos) << o.output;
  std::vector<std::string> expected;
  for (const std::string& name : c.written) expected.push_back(name + ".OVX");
  // The comparison is exact in both directions. A damaged file that left even a partial container
  // in out/ would appear here as an extra name.
  EXPECT_EQ(outNames(), expected) << o.output;
  for (const Source& s : sources) {
    if (std::find(c.written.begin(), c.written.end(), s.c64Name) != c.written.end()) {
      EXPECT_EQ(c64FileOf(outFile(s.c64Name + ".OVX")), s.bytes);
    }
  }
  // The lister reads the same image without harm, and says in the same
  // words what it could not read.
  const Outcome listed = run("oxlist", {"--inside", "d.d64"});
  EXPECT_EQ(listed.status, c.insideStatus) << listed.output << listed.report;
  // oxconv's line begins with "not written: ", which makes no sense for a program that writes
  // nothing, so these 13 characters are dropped before the two wordings are compared.
  if (c.insideStatus == 1) {
    std::string words = c.lineText;
    if (words.starts_with("not written: ")) words.erase(0, 13);
    EXPECT_TRUE(listed.report.starts_with("oxlist: " + words)) << listed.report;
    // The first line break must also be the last character.
    EXPECT_EQ(listed.report.find("\n"), listed.report.size() - 1) << listed.report;  // one report line
  } else {
    EXPECT_TRUE(listed.report.empty()) << listed.report;
  }
  // The entries read before the damage are listed all the same.
  for (const std::string& name : c.written) EXPECT_NE(listed.output.find("\"" + name + "\""), std::string::npos);
}

// The first data sector of entry i.
std::pair<int, int> firstSector(const std::string& bytes, int i) {
  // The bytes go through unsigned char because a plain char may be signed, and a track or sector
  // number must not turn negative on its way to int.
  return {static_cast<unsigned char>(bytes[entryOffset(i) + 3]), static_cast<unsigned char>(bytes[entryOffset(i) + 4])};
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedDisks,
                         ::testing::Values(DamageCase{"Untouched", [](std::string&) {}, 0, {"A", "B", "C"}, "\"B\""},
                                           DamageCase{"ChainLoopsBackToItsFirstSector",
                                                      [](std::string& b) {
                                                        // The first two bytes of a sector name the next
                                                        // track and sector. Pointing A's first sector at
                                                        // itself makes the shortest possible loop, and A is
                                                        // then dropped whole, not cut at the loop.
                                                        const auto [t, s] = firstSector(b, 0);
                                                        b[d64Offset(t, s)] = static_cast<char>(t);
                                                        b[d64Offset(t, s) + 1] = static_cast<char>(s);
                                                      },
                                                      1,
                                                      {"B", "C"},
                                                      "not written: the sector chain loops back to track"},
                                           DamageCase{"LinkPastTheLastTrack",
                                                      [](std::string& b) {
                                                        const auto [t, s] = firstSector(b, 0);
                                                        // The disk has 35 tracks, so a link to track 41
                                                        // cannot be followed. The link's sector byte stays
                                                        // as it was; the track alone is enough to refuse it.
                                                        b[d64Offset(t, s)] = 41;
                                                      },
                                                      1,
                                                      {"B", "C"},
                                                      "leads past the disk, to track 41"},
                                           DamageCase{"SectorPastTheLastSectorOfItsTrack",
                                                      [](std::string& b) { b[entryOffset(1) + 4] = 25; },
                                                      1,
                                                      {"A", "C"},
                                                      "sector 25"},
                                           DamageCase{"ZeroLengthFile",
                                                      [](std::string& b) {
                                                        // Track 0 as the first link means that there is no
                                                        // chain at all. That is an empty file and no damage,
                                                        // so the run still succeeds.
                                                        b[entryOffset(2) + 3] = 0;
                                                        b[entryOffset(2) + 4] = 0;
                                                      },
                                                      0,
                                                      {"A", "B"},
                                                      "the file holds no bytes, no load address, skipped"},
                                           DamageCase{"ScratchedEntry",
                                                      [](std::string& b) { b[entryOffset(1) + 2] = 0; },
                                                      0,
                                                      {"A", "C"},
                                                      "scratched, skipped"},
                                           DamageCase{"TypeCodeFiveOutsideA1581",
                                                      [](std::string& b) { b[entryOffset(1) + 2] = '\x85'; },
                                                      0,
                                                      {"A", "B", "C"},
                                                      "?\?\?  B.OVX, type byte $85 is not a file type: PRG"},
                                           DamageCase{"TypeCodeBeyondRel",
                                                      [](std::string& b) { b[entryOffset(1) + 2] = '\x87'; },
                                                      0,
                                                      {"A", "B", "C"},
                                                      "?\?\?  B.OVX, type byte $87 is not a file type: PRG"},
                                           DamageCase{"TypeCodeSix",
                                                      [](std::string& b) { b[entryOffset(2) + 2] = '\xC6'; },
                                                      0,
                                                      {"A", "B", "C"},
                                                      "?\?\?<  C.OVX, type byte $C6 is not a file type: PRG"},
                                           DamageCase{"DirectoryLoopsOnItself",
                                                      [](std::string& b) {
                                                        // The directory's first sector links to itself. Its
                                                        // entries have been read by then, so all three files
                                                        // come out, and the run still ends with status 1
                                                        // because later entries could be out of reach.
                                                        b[d64Offset(18, 1)] = 18;
                                                        b[d64Offset(18, 1) + 1] = 1;
                                                      },
                                                      1,
                                                      {"A", "B", "C"},
                                                      "the directory loops back to track 18 sector 1",
                                                      1},
                                           DamageCase{"DirectoryLinkPastTheDisk",
                                                      [](std::string& b) { b[d64Offset(18, 1)] = 99; },
                                                      1,
                                                      {"A", "B", "C"},
                                                      "the directory leads past the disk, to track 99",
                                                      1},
                                           DamageCase{"TruncatedBeforeTheDirectory",
                                                      [](std::string& b) { b.resize(d64Offset(17, 0)); },
                                                      1,
                                                      {},
                                                      "the image ends before the directory header",
                                                      1},
                                           DamageCase{"TruncatedAfterTheDirectory",
                                                      [](std::string& b) { b.resize(d64Offset(19, 0)); },
                                                      1,
                                                      {"A", "B"},
                                                      "not written: the image ends before track 19 sector",
                                                      1}),
                         [](const auto& info) { return info.param.label; });

// Every bit pattern of a few directory bytes stays a bounded walk.
TEST(DiskWalker, WildLinksNeverLoopForever) {
  // 683 sectors of 256 bytes, the size of a plain 35-track image. It starts as zeros; the loop
  // then gives sectors 0 to 16 of each track a link, since 17 sectors is what even the innermost
  // tracks have.
  std::string bytes(174848, '\0');
  for (int t = 1; t <= 35; ++t)
    for (int s = 0; s < 17; ++s) {
      // Every link is valid in itself: the track falls in 1 to 35 and the sector in 0 to 16, so it
      // leads to another linked sector. No link has track 0, which would end a chain, so the walk
      // can stop only by noticing where it has already been. Sector 18/1, for instance, links to
      // 23/6.
      bytes[d64Offset(t, s)] = static_cast<char>(1 + (t * 7 + s) % 35);
      bytes[d64Offset(t, s) + 1] = static_cast<char>((s * 5 + t) % 17);
    }
  // Fills all eight entries of 18/1 as closed PRG files starting at 1/0, 2/1 and so on to 8/7. The
  // writes begin at byte 2 of an entry and leave the sector's own link alone.
  for (int i = 0; i < 8; ++i) {
    bytes[entryOffset(i) + 2] = '\x82';
    bytes[entryOffset(i) + 3] = static_cast<char>(1 + i);
    bytes[entryOffset(i) + 4] = static_cast<char>(i);
  }
  const image::Listing listing = image::walkDisk(bytes, "D64");
  // The directory itself runs into the same wild links, so the walk has to end with a problem
  // noted and not with a normal end.
  EXPECT_NE(listing.directoryProblem, image::DirectoryProblem::none);
  for (const image::Entry& e : listing.entries)
    EXPECT_FALSE(e.isFile() && image::fileBytes(bytes, listing, e).size() > 174848);
}

// --------------------------------------------------------- PC64 files ---

TEST_F(Images, Pc64FilesFromCbmconvert) {
  const std::vector<Source> sources = {{"hello.prg", "HELLO", "PRG", c64Programs()[0]},
                                       {"notes.seq", "NOTES", "SEQ", noiseBytes(700, 4)},
                                       {"save.usr", "SAVE", "USR", noiseBytes(10, 5)}};
  // With -P cbmconvert writes one host file for each source into tools/; there is no image to
  // name.
  cbmconvert("-P", sources);
  for (const Source& s : sources) {
    // out/ is emptied for each file, so that the count of one below speaks of this extraction
    // alone.
    fs::remove_all(at("out"));
    fs::create_directories(at("out"));
    // The extension is the type's first letter and two digits: hello.prg becomes tools/hello.P00,
    // and in lower case tools/hello.p00. The existence check below catches a file named otherwise
    // before oxconv is blamed for it.
    const std::string pc64 = "tools/" + s.hostName.substr(0, s.hostName.find('.')) + "." + s.type.substr(0, 1) + "00";
    std::string lower = pc64;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
    ASSERT_TRUE(fs::exists(at(lower))) << lower;
    expectExtracted({s}, extract(lower));
    EXPECT_EQ(outNames().size(), 1u);
  }
}

TEST_F(Images, Pc64FileWithoutDataIsReported) {
  // 11 bytes, where a whole PC64 header takes 26: the signature is recognised, but name and data
  // are missing.
  writeHostFile(at("cut.p00"), "C64File\0CUT"s);
  const Outcome o = extract("cut.p00");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.output.find("the PC64 header is cut short"), std::string::npos) << o.output;
  EXPECT_TRUE(outNames().empty());
}

// --------------------------------------------------------- tape images ---

std::vector<TapeFile> tapeFiles() {
  // The first two bytes of a program are its load address. A tape keeps that in its directory, so
  // substr(2) takes it off the data and the start is passed separately.
  const auto& p = c64Programs();
  return {tapeFile("HELLO", 0x0801, p[0].substr(2)), tapeFile("SUM", 0x0801, p[1].substr(2)),
          tapeFile("BIG", 0x0801, p[2].substr(2)), tapeFile("HIRES", 0x2000, noiseBytes(8000, 9), 1, 0x82)};
}

struct TapeCase {
  std::string label;
  TapeLayout layout;
};

class TapeLayouts : public Images, public ::testing::WithParamInterface<TapeCase> {};

TEST_P(TapeLayouts, EveryFileComesOutByteForByte) {
  // All files are PRG here, and the layouts differ in signature, slot count and the used count of
  // the header, while the contents stay the same.
  const std::vector<TapeFile> files = tapeFiles();
  writeHostFile(at("t.t64"), makeTape(GetParam().layout, files));
  const Outcome o = extract("t.t64");
  EXPECT_EQ(o.status, 0) << o.output;
  std::vector<Source> sources;
  for (const TapeFile& f : files) {
    // Puts the load address back in front, low byte first, as the container's C64 file must have
    // it: 0x0801 becomes the bytes 01 08.
    const std::string bytes = std::string{static_cast<char>(f.start & 0xFF), static_cast<char>(f.start >> 8)} + f.data;
    sources.push_back({"", f.name, "PRG", bytes});
  }
  expectExtracted(sources, o);
  expectSecondOpinion("-t", "t.t64", sources);
}

// The data begin right after the directory, at 64 + 32 * slots: 1024 for 30 slots, 1088 for 32 and
// 192 for 4. A reader that assumed 1024 would pass only the first case.
INSTANTIATE_TEST_SUITE_P(Layouts, TapeLayouts,
                         ::testing::Values(TapeCase{"ClassicThirtySlots", {"C64S tape file", 30}},
                                           TapeCase{"ThirtyTwoSlots", {"C64S tape image file", 32}},
                                           TapeCase{"CompactDirectory", {"C64 tape image file", 4}},
                                           TapeCase{"ReservedCountZero", {"C64S tape image file", 4, -1}}),
                         [](const auto& info) { return info.param.label; });

// A tape with something wrong in it and what is expected of both programs. The files may carry a
// false end address, entry type, type byte or data offset, which makeTape writes as given.
struct TapeDamage {
  std::string label;
  std::vector<TapeFile> files;
  TapeLayout layout;
  int status;
  std::vector<std::string> written;  // NAME: its container holds exactly the expected bytes
  // Runs parallel to written: entry i is the data of container i without the load address, so both
  // lists need the same length and the sorted order of the names.
  std::vector<std::string> expectedData;
  std::string lineText;
  int insideStatus = 0;  // oxlist --inside: 1 when it reports lineText on standard error
};

class DamagedTapes : public Images, public ::testing::WithParamInterface<TapeDamage> {};

TEST_P(DamagedTapes, MendOrReport) {
  const TapeDamage& c = GetParam();
  writeHostFile(at("t.t64"), makeTape(c.layout, c.files));
  const Outcome o = extract("t.t64");
  EXPECT_EQ(o.status, c.status) << o.output;
  EXPECT_TRUE(o.status != 1 || !o.report.empty()) << "exit status 1 without a report\n" << o.output;
  EXPECT_NE(o.output.find(c.lineText), std::string::npos) << o.output;
  std::vector<std::string> expected;
  for (const std::string& name : c.written) expected.push_back(name + ".OVX");
  EXPECT_EQ(outNames(), expected) << o.output;
  // The load address is cut off before comparing. For the entry without data the container holds
  // just those two bytes, and substr(2) gives the empty string that is expected.
  for (std::size_t i = 0; i < c.written.size(); ++i)
    EXPECT_EQ(c64FileOf(outFile(c.written[i] + ".OVX")).substr(2), c.expectedData[i]) << c.written[i];
  // The lister says in the same words what it could not read.
  const Outcome listed = run("oxlist", {"--inside", "t.t64"});
  EXPECT_EQ(listed.status, c.insideStatus) << listed.output << listed.report;
  if (c.insideStatus == 1) {
    // Unlike the disk case the whole report is compared, with the image's name after the words, so
    // lineText must be the complete message wherever insideStatus is 1.
    std::string words = c.lineText;
    if (words.starts_with("not written: ")) words.erase(0, 13);
    EXPECT_EQ(listed.report, "oxlist: " + words + ": C:\\T.T64\n");
  } else {
    EXPECT_TRUE(listed.report.empty()) << listed.report;
  }
}

// The lengths give the addresses seen in the expected texts: 500 is $1F4, so a file at $0801 ends
// at $09F5 and one at $1000 at $11F4; 300 is $12C, which takes $2000 to $212C. With the load
// address each of them counts 2 blocks.
const std::string kData1 = noiseBytes(500, 11), kData2 = noiseBytes(300, 12);

// A false end address is mended and the run succeeds: the stored end asks for more bytes than
// there are, so the length is what the image really has for the file. From $0801 to $C3C6 would be
// 48069 bytes, but 500 are there and the end becomes $09F5. Only an entry whose data lie outside
// the tape altogether is a failure.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedTapes,
    ::testing::Values(
        TapeDamage{"OldToolsEndAddress",
                   {tapeFile("ONE", 0x0801, kData1, 1, 0x82, 0xC3C6), tapeFile("TWO", 0x0801, kData2, 1, 0x82, 0xC3C6)},
                   {"C64S tape file", 30},
                   0,
                   {"ONE", "TWO"},
                   {kData1, kData2},
                   "ONE.OVX, end address $C3C6 mended to $09F5"},
        TapeDamage{"EndPastTheImage",
                   {tapeFile("ONE", 0x1000, kData1, 1, 0x82, 0x9000)},
                   {"C64S tape file", 30},
                   0,
                   {"ONE"},
                   {kData1},
                   "end address $9000 mended to $11F4"},
        TapeDamage{"FreeSlotsAndASnapshot",
                   {tapeFile("ONE", 0x0801, kData1), tapeFile("", 0, "", 0), tapeFile("FRZ", 0x0000, kData2, 3)},
                   {"C64S tape file", 30},
                   0,
                   {"ONE"},
                   {kData1},
                   "tape entry type 3 is not a file, skipped"},
        TapeDamage{"TypeByteThatIsNoFileType",
                   {tapeFile("ONE", 0x0801, kData1, 1, 0x01)},
                   {"C64S tape file", 30},
                   0,
                   {"ONE"},
                   {kData1},
                   "type byte $01 is not a file type: PRG"},
        TapeDamage{"EntryPastTheEnd",
                   {tapeFile("ONE", 0x0801, kData1), tapeFile("LOST", 0x0801, "", 1, 0x82, 0x0901, 100000)},
                   {"C64S tape file", 30},
                   1,
                   {"ONE"},
                   {kData1},
                   "not written: its data offset 100000 lies past the end of the tape",
                   1},
        TapeDamage{"ZeroLengthEntry",
                   {tapeFile("EMPTY", 0x0801, ""), tapeFile("ONE", 0x0801, kData1)},
                   {"C64S tape file", 30},
                   0,
                   {"EMPTY", "ONE"},
                   {"", kData1},
                   "EMPTY.OVX"},
        TapeDamage{"UsedCountPastTheImage",
                   {tapeFile("ONE", 0x0801, kData1)},
                   {"C64S tape file", 1, 5000},
                   0,
                   {"ONE"},
                   {kData1},
                   "ONE.OVX"}),
    [](const auto& info) { return info.param.label; });

// Counts overlapping matches too, since each search starts one character after the last find: "aa"
// occurs twice in "aaa".
std::size_t timesIn(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A crafted tape: every slot names the same data, 62 KiB after the directory.
std::string tapeOfSharedSlots(int slots, const std::string& data) {
  // The first byte after the directory. Every slot stores this same offset, so the image stays
  // small however many files it claims to hold.
  const auto offset = static_cast<std::uint32_t>(64 + 32 * slots);
  // The entries are made with empty data, so that makeTape adds none of its own, and the shared
  // block is appended once at the end. The end address has 16 bits, so data.size() must not be
  // above 0xF7FE: 0x0801 + 0xF7FE is just 0xFFFF.
  std::vector<TapeFile> files(
      static_cast<std::size_t>(slots),
      tapeFile("SAME", 0x0801, "", 1, 0x82, static_cast<std::uint16_t>(0x0801 + data.size()), offset));
  return makeTape({"C64S tape file", slots}, files) + data;
}

TEST_F(Images, TapeSlotsSharingTheirDataAreListedAndExtractedEach) {
  const std::string data = noiseBytes(0xF7FE, 21);
  // With its load address the file has 63488 bytes, which is 250 blocks of 254 bytes rounded up.
  const std::string line = image::directoryLine(image::blocksFor(data.size() + 2), "SAME", 0x82);
  // 30000 slots name nearly 2 GB of files in an image of about 1 MB. The listing has to finish
  // within run()'s time limit, which it could not be sure of if it copied the data of each entry.
  writeHostFile(at("many.t64"), tapeOfSharedSlots(30000, data));
  const Outcome listed = run("oxlist", {"--inside", "many.t64"});
  EXPECT_EQ(listed.status, 0) << listed.report;
  EXPECT_EQ(timesIn(listed.output, line), 30000u);

  // Only 40 slots for the extraction, which really writes them: they ask for about 39 times the
  // image's size, below the limit of 64 times that the extraction keeps.
  writeHostFile(at("some.t64"), tapeOfSharedSlots(40, data));
  const Outcome o = extract("some.t64");
  EXPECT_EQ(o.status, 0) << o.output << o.report;
  const std::vector<std::string> names = outNames();
  EXPECT_EQ(names.size(), 40u);
  // All entries are called SAME, so the containers differ in their numbered names only and each
  // one must hold the full data.
  for (const std::string& name : names) EXPECT_EQ(c64FileOf(outFile(name)), std::string("\x01\x08") + data) << name;
}

TEST_F(Images, DiskEntriesSharingOneChainAreExtractedEach) {
  const std::vector<Source> sources = {{"a.prg", "A", "PRG", c64Programs()[2]}};
  cc1541("shared.d64", sources);
  std::string bytes = readHostFile(at("shared.d64"));
  // Copies bytes 2 to 31 of entry 0 over the seven other entries of the sector. Bytes 0 and 1 are
  // left out, because in entry 0 they hold the directory's link.
  for (int i = 1; i < 8; ++i) bytes.replace(entryOffset(i) + 2, 30, bytes, entryOffset(0) + 2, 30);
  writeHostFile(at("shared.d64"), bytes);
  const Outcome o = extract("shared.d64");
  EXPECT_EQ(o.status, 0) << o.output << o.report;
  // Sharing a chain between files is no loop: the sectors already visited must be counted for each
  // file afresh, or the second entry would be refused. The equal names are kept apart by numbers
  // from 2 on.
  EXPECT_EQ(outNames(), (std::vector<std::string>{"A.OVX", "A_2.OVX", "A_3.OVX", "A_4.OVX", "A_5.OVX", "A_6.OVX",
                                                  "A_7.OVX", "A_8.OVX"}));
  for (const std::string& name : outNames()) EXPECT_EQ(c64FileOf(outFile(name)), sources[0].bytes) << name;
  const Outcome listed = run("oxlist", {"--inside", "shared.d64"});
  const std::string line = image::directoryLine(image::blocksFor(sources[0].bytes.size()), "A", 0x82);
  EXPECT_EQ(timesIn(listed.output, line), 8u) << listed.output;
}

// --------------------------------------------------------- names ---

TEST(ContainerNames, FromTheC64NameNumberedOnCollision) {
  std::vector<image::Entry> entries(7);
  // Two names clash only after conversion (GAME and game), two are equal from the start, one is
  // empty and one has no letter in front.
  const char* names[] = {"GAME", "game", "MY GAME!", "A VERY LONG NAME", "A VERY LONG NAME", "", ".-X"};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].name = names[i];
    // Two bytes are a load address and nothing more, the least a file needs to be put into a
    // container.
    entries[i].size = 2;
  }
  // A character that does not fit a host name becomes "_" and the stem is cut to 8 characters. The
  // number has to fit in those 8 as well, so the second A_VERY_L gives up its last two characters
  // and becomes A_VERY_2. An empty name still gets a stem, "_".
  EXPECT_EQ(oxconv::containerNames(entries),
            (std::vector<std::string>{"GAME.OVX", "GAME_2.OVX", "MY_GAME_.OVX", "A_VERY_L.OVX", "A_VERY_2.OVX", "_.OVX",
                                      "__X.OVX"}));
}

TEST_F(Images, SecondRunChangesNothingAndADifferentFileIsKeptUnlessForced) {
  const std::vector<Source> sources = {{"hello.prg", "HELLO", "PRG", c64Programs()[0]},
                                       {"sum.prg", "SUM", "PRG", c64Programs()[1]}};
  cc1541("n.d64", sources);
  ASSERT_EQ(extract("n.d64").status, 0);
  // Taken before the second run, to show that an unchanged container is not written again, not
  // even with the same bytes.
  const auto before = fs::last_write_time(at("out/HELLO.OVX"));
  const Outcome again = extract("n.d64");
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.output.find("HELLO.OVX unchanged"), std::string::npos) << again.output;
  EXPECT_NE(again.output.find("SUM.OVX unchanged"), std::string::npos) << again.output;
  EXPECT_EQ(fs::last_write_time(at("out/HELLO.OVX")), before);

  // Stands for a file of the user's own that happens to have a container's name. It must survive
  // the next run, and that run must fail so the loss of SUM is not overlooked.
  writeHostFile(at("out/SUM.OVX"), "mine");
  const Outcome kept = extract("n.d64");
  EXPECT_EQ(kept.status, 1);
  EXPECT_NE(kept.output.find("not written: SUM.OVX exists and differs (--force replaces it)"), std::string::npos);
  // The standard output names the container alone, while the report on standard error gives the
  // whole C: path.
  EXPECT_EQ(kept.report, "oxconv: Not written: C:\\OUT\\SUM.OVX exists and differs (--force replaces it)\n");
  EXPECT_EQ(outFile("SUM.OVX"), "mine");

  // The only case in which an existing file with other contents is replaced.
  const Outcome forced = extract("n.d64", {"--force"});
  EXPECT_EQ(forced.status, 0);
  EXPECT_EQ(c64FileOf(outFile("SUM.OVX")), sources[1].bytes);
}

TEST_F(Images, WhatIsNoImageAndAMissingDirectoryAreReported) {
  writeHostFile(at("plain.txt"), "just text");
  const Outcome o = extract("plain.txt");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.report.find("Not a tape, disk or PC64 image"), std::string::npos) << o.report;
  cc1541("n.d64", {{"hello.prg", "HELLO", "PRG", c64Programs()[0]}});
  // Two levels are missing here. oxconv makes at most the last one, so this fails, and the check
  // on "nowhere" shows that it did not make the first level before giving up.
  const Outcome missing = run("oxconv", {"--all-entries", "n.d64", "nowhere/deeper"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.report.find("Path not found"), std::string::npos) << missing.report;
  EXPECT_FALSE(fs::exists(at("nowhere")));
  // One missing level is made.
  const Outcome made = run("oxconv", {"--all-entries", "n.d64", "nowhere"});
  EXPECT_EQ(made.status, 0) << made.report;
  EXPECT_EQ(c64FileOf(readHostFile(at("nowhere/HELLO.OVX"))), c64Programs()[0]);
  // Into the current directory by default.
  const Outcome here = run("oxconv", {"--all-entries", "n.d64"});
  EXPECT_EQ(here.status, 0);
  EXPECT_EQ(c64FileOf(readHostFile(at("HELLO.OVX"))), c64Programs()[0]);
}

// --------------------------------------------------------- the lister ---

TEST_F(Images, ListerShowsTheDiskAsAC64ListsItAndWritesNothing) {
  const std::vector<Source> sources = {{"hello.prg", "HELLO", "PRG", c64Programs()[0]},
                                       {"notes.seq", "NOTES", "SEQ", noiseBytes(3000, 1)}};
  // The disk gets a name and an id of its own, so the header line can be checked against known
  // text.
  cc1541("l.d64", sources, "-n games -i ab");
  // A snapshot of the whole scratch drive; taken after the image is made, so that only the
  // lister's run lies between the two.
  auto before = orvex::test::treeSnapshot(root_);
  const Outcome o = run("oxlist", {"--inside", "l.d64"});
  EXPECT_EQ(o.status, 0);
  // The whole output is compared, with every line ending in \n\r. The header shows the name filled
  // up to 16 characters; 3000 bytes are 12 blocks; an empty 1541 disk has 664 free blocks, the 683
  // sectors less the 19 of track 18.
  EXPECT_EQ(o.output, "0 \"GAMES           \" AB   \n\r" +
                          image::directoryLine(image::blocksFor(sources[0].bytes.size()), "HELLO", 0x82) + "\n\r" +
                          image::directoryLine(12, "NOTES", 0x81) + "\n\r" +
                          std::to_string(664 - image::blocksFor(sources[0].bytes.size()) - 12) + " BLOCKS FREE.\n\r");
  auto after = orvex::test::treeSnapshot(root_);
  // run() itself writes the two capture files into io/, so these are left out of the comparison.
  for (auto* tree : {&before, &after}) std::erase_if(*tree, [](const auto& e) { return e.first.starts_with("io"); });
  EXPECT_EQ(after, before);
}

// Each drive's empty capacity less the files' blocks; the header from the
// image's own header sector (disk name and id as cbmconvert wrote them).
TEST_F(Images, ListerShowsEveryDiskKindWithItsBlocksFree) {
  const std::vector<Source> sources = {{"hello.prg", "HELLO", "PRG", c64Programs()[0]},
                                       {"notes.seq", "NOTES", "SEQ", noiseBytes(3000, 1)}};
  const int used = image::blocksFor(sources[0].bytes.size()) + 12;
  // The capacity is all sectors less those the drive keeps for itself: 683 - 19 for the 1541, 1366
  // - 38 for the 1571 (two tracks of 19) and 3200 - 40 for the 1581.
  for (const auto& [flag, image, capacity] :
       {std::tuple{"-D4", "k.d64", 664}, std::tuple{"-D7", "k.d71", 1328}, std::tuple{"-D8", "k.d81", 3160}}) {
    cbmconvert(std::string(flag) + " " + shellQuoted(at(image)), sources);
    const Outcome o = run("oxlist", {"--inside", image});
    EXPECT_EQ(o.status, 0) << image;
    // Only the start is compared, because the id after the name differs between the disk kinds.
    EXPECT_TRUE(o.output.starts_with("0 \"CBMCONVERT   2.0\" ")) << o.output;
    EXPECT_NE(o.output.find("\n\r" + image::directoryLine(12, "NOTES", 0x81) + "\n\r"), std::string::npos) << o.output;
    EXPECT_TRUE(o.output.ends_with("\n\r" + std::to_string(capacity - used) + " BLOCKS FREE.\n\r")) << o.output;
  }
  const Outcome pc64 = run("oxlist", {"--inside", "missing.p00"});
  EXPECT_EQ(pc64.status, 1);
  EXPECT_NE(pc64.report.find("File not found"), std::string::npos) << pc64.report;
}

TEST_F(Images, ListerShowsTapeEntriesWithTheirAddresses) {
  writeHostFile(at("t.t64"),
                makeTape({"C64S tape file", 30}, {tapeFile("HELLO", 0x0801, kData1), tapeFile("PIC", 0x2000, kData2)}));
  const Outcome o = run("oxlist", {"--inside", "t.t64"});
  EXPECT_EQ(o.status, 0);
  // Tape lines add the start and end address; the end is the address after the last byte, $0801 +
  // 500 = $09F5. Of 30 slots two are used, which leaves 28.
  EXPECT_EQ(o.output, "0 \"TEST TAPE               \" T64\n\r" + image::directoryLine(2, "HELLO", 0x82) +
                          "  $0801-$09F5\n\r" + image::directoryLine(2, "PIC", 0x82) + "  $2000-$212C\n\r" +
                          "28 ENTRIES FREE.\n\r");
}

TEST(DirectoryLine, AsTheC64ShowsIt) {
  // The block count fills five columns and the name is quoted, so the types line up. The type byte
  // gives the rest: 0x01 has no closed bit and gets a star, 0xC3 has the locked bit and gets "<",
  // and code 5 reads CBM. The padding byte 0xA0 shows as a blank inside the quotes.
  EXPECT_EQ(image::directoryLine(13, "GAME", 0x82), "13   \"GAME\"             PRG");
  EXPECT_EQ(image::directoryLine(1, "SAVE\xA0\xA0", 0x01), "1    \"SAVE  \"          *SEQ");
  EXPECT_EQ(image::directoryLine(664, "LOCKED", 0xC3), "664  \"LOCKED\"           USR<");
  EXPECT_EQ(image::directoryLine(120, "PART", 0x85), "120  \"PART\"             CBM");
}

// ------------------------------------------- the default conversion's note ---

struct NoteCase {
  std::string label;
  std::function<std::string()> source;
  std::string sourceName;
  std::string note;  // "" for none
};

class DefaultConversionNote : public Images, public ::testing::WithParamInterface<NoteCase> {};

// The note goes to stderr; the container and the standard output are what
// the default conversion always gives.
TEST_P(DefaultConversionNote, NamesTheDifferenceAndLeavesTheRestAlone) {
  const NoteCase& c = GetParam();
  writeHostFile(at(c.sourceName), c.source());
  // Without --all-entries. The status stays 0 with or without a note, because the note is advice
  // and no error.
  const Outcome o = run("oxconv", {c.sourceName, "x.ovx"});
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(o.output.ends_with("file to OVX format.\nFile converted.\n")) << o.output;
  if (c.note.empty()) {
    EXPECT_EQ(o.report, "");
  } else {
    EXPECT_TRUE(o.report.starts_with("oxconv: note: ")) << o.report;
    EXPECT_NE(o.report.find(c.note), std::string::npos) << o.report;
    EXPECT_NE(o.report.find("--all-entries"), std::string::npos);
    // The note is a single line, however much there is to say about the image.
    EXPECT_EQ(std::count(o.report.begin(), o.report.end(), '\n'), 1);
  }
  // The same conversion without the note's reading: byte for byte.
  writeHostFile(at("copy.bin"), c.source());
  // The same bytes under a name whose extension says nothing. The note must not change the
  // conversion, so both containers have to agree.
  EXPECT_EQ(run("oxconv", {"copy.bin", "y.ovx"}).status, 0);
  std::string x = readHostFile(at("x.ovx")), y = readHostFile(at("y.ovx"));
  // The name field, offsets 31 to 46, is blanked in both before the comparison, as the two runs
  // had different file names. The size check makes sure that all 16 bytes exist.
  if (x.size() >= 47 && y.size() >= 47) x.replace(31, 16, 16, '\0'), y.replace(31, 16, 16, '\0');
  EXPECT_EQ(x, y);
}

std::string oneFileTape(const TapeLayout& layout, const TapeFile& file) { return makeTape(layout, {file}); }

// The default conversion reads a tape's first file from offset 1024, so a note is due when the
// image would be read differently entry by entry. 30 slots put the data at 64 + 30 * 32 = 1024 and
// need no note; 32 slots put them at 1088. A disk image is known by its exact size even when it is
// called .prg, and one byte more makes it an ordinary file again.
INSTANTIATE_TEST_SUITE_P(
    Sources, DefaultConversionNote,
    ::testing::Values(
        NoteCase{"TapeAsThePartsReadIt",
                 [] {
                   return oneFileTape({"C64S tape file", 30}, tapeFile("ONE", 0x0801, kData1));
                 },
                 "a.t64", ""},
        NoteCase{"TapeDataNotAt1024",
                 [] {
                   return oneFileTape({"C64S tape file", 32}, tapeFile("ONE", 0x0801, kData1));
                 },
                 "a.t64", "first file's data at offset 1088, read from 1024"},
        NoteCase{"TapeWithOldToolsEnd",
                 [] {
                   return oneFileTape({"C64S tape file", 30}, tapeFile("ONE", 0x0801, kData1, 1, 0x82, 0xC3C6));
                 },
                 "a.t64", "$C3C6"},
        NoteCase{"TapeEndPastTheImage",
                 [] {
                   return oneFileTape({"C64S tape file", 30}, tapeFile("ONE", 0x0801, kData1, 1, 0x82, 0x9000));
                 },
                 "a.t64", "reaches past the end of the image"},
        NoteCase{"TapeOfSeveralFiles",
                 [] {
                   return makeTape({"C64S tape file", 30},
                                   {tapeFile("ONE", 0x0801, kData1), tapeFile("TWO", 0x0801, kData2)});
                 },
                 "a.t64", "the tape holds 2 files, only the first is converted"},
        NoteCase{"TapeOfAnotherSignature",
                 [] {
                   return oneFileTape({"C64S tape image file", 30}, tapeFile("ONE", 0x0801, kData1));
                 },
                 "a.t64", "the file is a tape image"},
        NoteCase{"DiskImage", [] { return std::string(174848, '\0'); }, "a.d64", "the file is a disk image"},
        NoteCase{"DiskImageBySizeAlone", [] { return std::string(819200, '\0'); }, "a.prg", "the file is a disk image"},
        NoteCase{"DiskImageSizeAndOneByteMore", [] { return std::string(174849, '\0'); }, "a.prg", ""},
        NoteCase{"Pc64File", [] { return "C64File\0ONE"s + std::string(15, '\0') + "\x01\x08" + kData1; }, "a.p00",
                 "the file is a PC64 file"},
        NoteCase{"PlainProgram", [] { return "\x01\x08"s + kData1; }, "a.prg", ""}),
    [](const auto& info) { return info.param.label; });

// ----------------------------------------------------------- help ---

TEST_F(Images, HelpShowsTheLongOptions) {
  const Outcome conv = run("oxconv", {"--help"});
  EXPECT_TRUE(conv.output.starts_with("ORVEX Convert-OVX Utility v1.00\n")) << conv.output;
  EXPECT_NE(conv.output.find("--all-entries IMAGE [DIRECTORY] [--force]"), std::string::npos);
  // The short help keeps its old text: the long options show up under --help only.
  EXPECT_EQ(run("oxconv", {"/?"}).output.find("--all-entries"), std::string::npos);
  const Outcome list = run("oxlist", {"--help"});
  EXPECT_NE(list.output.find("--inside IMAGE"), std::string::npos) << list.output;
  EXPECT_EQ(run("oxlist", {"/?"}).output.find("--inside"), std::string::npos);
}

// ------------------------------------------------ odd and damaged input ---

// What the lister cannot read is a failure report after what it could.
TEST_F(Images, ListerReportsAnImageItCannotRead) {
  cc1541("whole.d64", {{"hello.prg", "HELLO", "PRG", c64Programs()[0]}});
  const std::string whole = readHostFile(at("whole.d64"));
  // Half of a 35-track image is 87424 bytes, and the directory header at 18/0 starts at 91392, so
  // the cut falls before it.
  writeHostFile(at("half.d64"), whole.substr(0, whole.size() / 2));
  writeHostFile(at("empty.d64"), "");
  struct Case {
    std::string image;
    std::string report;  // the start of the report after "oxlist: "
  };
  // The empty file is still taken for a disk image because of its extension, so it gets the disk's
  // message. /dev/zero never ends, so the program has to stop reading by itself and refuse the
  // input.
  const std::vector<Case> cases = {{"half.d64", "the image ends before the directory header: "},
                                   {"empty.d64", "the image ends before the directory header: "},
                                   {"/dev/zero", "Not a tape, disk or PC64 image: Z:\\DEV\\ZERO"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const Outcome o = run("oxlist", {"--inside", c.image});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.report.starts_with("oxlist: " + c.report)) << o.report;
    // A count of free blocks would make a directory that could not be read look like an empty
    // disk.
    EXPECT_EQ(o.output.find("BLOCKS FREE"), std::string::npos) << o.output;
    // The extraction says the same of it.
    if (c.image != "/dev/zero") {
      // Only the first 30 characters are compared: the text in the table ends with the colon that
      // comes before the image's name in the report, and the extraction's output need not have it.
      EXPECT_NE(extract(c.image).output.find(c.report.substr(0, 30)), std::string::npos);
    }
  }
}

// A directory chain 18/1 -> 18/4 -> 18/1 holding 14 entries: the lister
// lists what the chain gave, then reports the loop as the extraction does.
TEST_F(Images, ListerListsADirectoryThatLoopsThenReportsIt) {
  std::vector<Source> sources;
  // 14 entries do not fit in one directory sector of eight, so cc1541 has to link a second one,
  // which holds the other six.
  for (int i = 0; i < 14; ++i)
    sources.push_back(
        {"f" + std::to_string(i) + ".prg", "F" + std::to_string(i), "PRG", "\x01\x08"s + noiseBytes(50, 7)});
  cc1541("loop.d64", sources);
  std::string bytes = readHostFile(at("loop.d64"));
  const std::size_t second = d64Offset(18, 1);
  // The place of the second directory sector is read from the link and not assumed, since the
  // maker chooses the interleave. The check on the track makes sure that the link exists before
  // its sector is used as an offset.
  const int track = static_cast<unsigned char>(bytes[second]), sector = static_cast<unsigned char>(bytes[second + 1]);
  ASSERT_EQ(track, 18);
  bytes[d64Offset(18, sector)] = 18;  // the second directory sector links back to the first
  bytes[d64Offset(18, sector) + 1] = 1;
  writeHostFile(at("loop.d64"), bytes);
  const Outcome listed = run("oxlist", {"--inside", "loop.d64"});
  EXPECT_EQ(listed.status, 1);
  const std::string words = "the directory loops back to track 18 sector 1; files listed after it are not reached";
  EXPECT_EQ(listed.report, "oxlist: " + words + ": C:\\LOOP.D64\n");
  // All 14 names must appear, also the six from the second sector, whose link is the one that
  // loops.
  for (const Source& s : sources) EXPECT_NE(listed.output.find("\"" + s.c64Name + "\""), std::string::npos);
  const Outcome extracted = extract("loop.d64");
  EXPECT_EQ(extracted.status, 1);
  EXPECT_NE(extracted.output.find(words), std::string::npos) << extracted.output;
}

// Entries no container can hold are skipped with a note, as scratched ones.
TEST_F(Images, EntriesWithoutALoadAddressAreSkippedAndTheRunSucceeds) {
  writeHostFile(at("tools/one.seq"), "A");
  writeHostFile(at("tools/p.prg"), c64Programs()[0]);
  // Two entries with less than a load address beside one good program: a SEQ file of 1 byte, and
  // an entry made with -L, which has no data at all.
  ASSERT_EQ(
      shell("cd " + shellQuoted(at("tools")) + " && cc1541 -q -T SEQ -f one -w one.seq -f empty -L -f prog -w p.prg " +
            shellQuoted(at("z.d64")) + " >/dev/null 2>&1"),
      0);
  const Outcome o = extract("z.d64");
  EXPECT_EQ(o.status, 0) << o.output << o.report;
  // Skipping such entries is no failure, so standard error stays empty; the notes stand in the
  // normal output, each on its entry's line.
  EXPECT_TRUE(o.report.empty()) << o.report;
  EXPECT_NE(o.output.find("\"ONE\"              SEQ  the file holds 1 byte, no load address, skipped\n"),
            std::string::npos)
      << o.output;
  EXPECT_NE(o.output.find("\"EMPTY\"            PRG  the file holds no bytes, no load address, skipped\n"),
            std::string::npos)
      << o.output;
  EXPECT_EQ(outNames(), std::vector<std::string>{"PROG.OVX"});
  EXPECT_EQ(c64FileOf(outFile("PROG.OVX")), c64Programs()[0]);
}

// Type codes 5 to 7 list as a 1541 lists them; a 1581 lists 5, a partition, as CBM.
TEST_F(Images, TypeCodesTheDriveDoesNotKnowListAsQuestionMarks) {
  cc1541("t.d64", {{"a.prg", "A", "PRG", c64Programs()[0]},
                   {"b.prg", "B", "PRG", c64Programs()[0]},
                   {"c.prg", "C", "PRG", c64Programs()[0]}});
  std::string bytes = readHostFile(at("t.d64"));
  // Closed entries with the codes 5, 6 and 7, which no 1541 file type uses.
  bytes[entryOffset(0) + 2] = '\x85';
  bytes[entryOffset(1) + 2] = '\x86';
  bytes[entryOffset(2) + 2] = '\x87';
  writeHostFile(at("t.d64"), bytes);
  const Outcome listed = run("oxlist", {"--inside", "t.d64"});
  EXPECT_EQ(listed.status, 0);
  const int blocks = image::blocksFor(c64Programs()[0].size());
  // One expected type byte, 0x87, serves all three, because a D64 listing shows each of the codes
  // as question marks and so gives the same text.
  for (const std::string name : {"A", "B", "C"})
    EXPECT_NE(listed.output.find(image::directoryLine(blocks, name, 0x87) + "\n\r"), std::string::npos)
        << listed.output;
  const Outcome o = extract("t.d64");
  EXPECT_EQ(o.status, 0) << o.output;
  // A container needs a real file type, so the unknown codes become PRG, 0x82, and the output says
  // so.
  for (const std::string name : {"A", "B", "C"})
    EXPECT_EQ(static_cast<unsigned char>(outFile(name + ".OVX")[4]), 0x82) << name;  // PRG containers
  EXPECT_NE(o.output.find("type byte $86 is not a file type: PRG"), std::string::npos) << o.output;

  cbmconvert("-D8 " + shellQuoted(at("p.d81")), {{"hello.prg", "HELLO", "PRG", c64Programs()[0]}});
  std::string d81 = readHostFile(at("p.d81"));
  // Track 40 begins after 39 tracks of 40 sectors, 1560 * 256 = 0x61800, and the first directory
  // sector of a 1581 disk is sector 3 of it.
  const std::size_t firstEntry = 0x61800 + 3 * 256;  // 40/3
  // Confirms that the offset hits the entry for HELLO before its type byte is overwritten.
  ASSERT_EQ(d81.substr(firstEntry + 5, 5), "HELLO");
  d81[firstEntry + 2] = '\x85';
  writeHostFile(at("p.d81"), d81);
  // The same code 5 that reads as question marks on a D64 is a partition on a D81: it lists as
  // CBM, and the extraction skips it because it is not a file.
  EXPECT_NE(run("oxlist", {"--inside", "p.d81"}).output.find("\"HELLO\"            CBM"), std::string::npos);
  EXPECT_NE(extract("p.d81").output.find("a partition, not a file, skipped"), std::string::npos);
}

// A tape header that claims 65535 slots, with one entry whose data start at 96.
std::string tapeClaimingAllSlots() {
  // One slot puts the data at 64 + 32 = 96, so there is honest room for a single entry.
  std::string tape = makeTape({"C64S tape file", 1}, {tapeFile("ONE", 0x0801, kData1)});
  // Bytes 34 to 37 are two 16-bit counts, the slots in the directory and the slots in use; with
  // all four bytes 0xFF both say 65535.
  for (int i = 34; i < 38; ++i) tape[static_cast<std::size_t>(i)] = '\xFF';
  return tape;
}

TEST_F(Images, TapeDirectoryEndsWhereTheFirstDataBegin) {
  writeHostFile(at("claims.t64"), tapeClaimingAllSlots());
  // The room is measured from the first data offset, (96 - 64) / 32 = 1. Believing the header
  // would mean reading the file's data as directory entries.
  const std::string said = "the header claims 65535 directory slots, room for 1 before the data";
  const Outcome listed = run("oxlist", {"--inside", "claims.t64"});
  EXPECT_EQ(listed.status, 0) << listed.report;
  // The free count goes by the room as well: 1 slot less 1 file gives 0, and not 65534.
  EXPECT_EQ(listed.output, "0 \"TEST TAPE               \" T64  (" + said + ")\n\r" +
                               image::directoryLine(2, "ONE", 0x82) + "  $0801-$09F5\n\r0 ENTRIES FREE.\n\r");
  const Outcome o = extract("claims.t64");
  EXPECT_EQ(o.status, 0) << o.output << o.report;
  EXPECT_TRUE(o.output.starts_with(said + "\n")) << o.output;
  EXPECT_EQ(outNames(), std::vector<std::string>{"ONE.OVX"});
  EXPECT_EQ(c64FileOf(outFile("ONE.OVX")).substr(2), kData1);
  // cbmconvert will not read such a tape at all.
  EXPECT_NE(shell("cd " + shellQuoted(at("tools")) + " && cbmconvert -v0 -t ../claims.t64 >/dev/null 2>&1"), 0);
}

TEST_F(Images, TapeEntriesWhoseDataOverlapAreNoted) {
  // TWO's data start inside ONE's; THREE stands alone.
  const std::string data = noiseBytes(1000, 31);
  // The first byte after a directory of 30 slots, 1024. The offsets below count from it: ONE
  // covers 0 to 599 of the data, TWO 500 to 799 and THREE 900 to 999, so the first two share 100
  // bytes.
  const std::uint32_t base = 64 + 32 * 30;
  writeHostFile(at("o.t64"),
                makeTape({"C64S tape file", 30}, {tapeFile("ONE", 0x0801, "", 1, 0x82, 0x0801 + 600, base),
                                                  tapeFile("TWO", 0x0801, "", 1, 0x82, 0x0801 + 300, base + 500),
                                                  tapeFile("THREE", 0x0801, "", 1, 0x82, 0x0801 + 100, base + 900)}) +
                    data);
  const Outcome o = extract("o.t64");
  EXPECT_EQ(o.status, 0) << o.output;
  // The overlap is noted on both lines, each naming the other entry by its number, counted from 1.
  // It is no failure, and neither file is cut short.
  EXPECT_NE(o.output.find("ONE.OVX, its data overlap those of entry 2\n"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("TWO.OVX, its data overlap those of entry 1\n"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("THREE.OVX\n"), std::string::npos) << o.output;
  // TWO gets all its 300 bytes, the shared ones included.
  EXPECT_EQ(c64FileOf(outFile("TWO.OVX")).substr(2), data.substr(500, 300));
}

TEST_F(Images, TapeAskingForFarMoreThanItHoldsIsRefusedBeforeWriting) {
  // 100 entries of 20002 bytes ask for 2000200 bytes. The image has 64 + 3200 + 20000 = 23264
  // bytes, and 64 times that is 1488896, so the limit is passed.
  const std::string data = noiseBytes(20000, 22);
  const std::string tape = tapeOfSharedSlots(100, data);
  writeHostFile(at("blow.t64"), tape);
  const Outcome o = extract("blow.t64");
  EXPECT_EQ(o.status, 1);
  // The sum is taken before the first container is written, so out/ is still empty after the
  // refusal.
  EXPECT_EQ(o.report, "oxconv: the tape's entries ask for " + std::to_string(100 * (data.size() + 2)) +
                          " bytes, more than 64 times the image's " + std::to_string(tape.size()) +
                          " bytes; nothing written: C:\\BLOW.T64\n");
  EXPECT_TRUE(outNames().empty());
  EXPECT_EQ(run("oxlist", {"--inside", "blow.t64"}).status, 0);  // listing it costs nothing
}

// A short image, the program to run on it and a text its output must hold. Each of these cases is
// expected to succeed, so the test asks for status 0 throughout.
struct SmallCase {
  std::string label;
  std::string image;  // host name of the image
  std::function<std::string()> bytes;
  std::string program;  // oxlist (--inside) or oxconv (--all-entries)
  std::string expected;
};

class SmallWording : public Images, public ::testing::WithParamInterface<SmallCase> {};

TEST_P(SmallWording, SaysWhatItSaw) {
  const SmallCase& c = GetParam();
  writeHostFile(at(c.image), c.bytes());
  // Any program name but oxlist leads to the extraction.
  const Outcome o = c.program == "oxlist" ? run("oxlist", {"--inside", c.image}) : extract(c.image);
  EXPECT_EQ(o.status, 0) << o.report;
  EXPECT_NE(o.output.find(c.expected), std::string::npos) << o.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmallWording,
    ::testing::Values(
        SmallCase{"OneFreeEntry", "t.t64",
                  [] {
                    // Two slots and one file leave one free, which needs the singular ENTRY.
                    return makeTape({"C64S tape file", 2}, {tapeFile("ONE", 0x0801, kData1)});
                  },
                  "oxlist", "\n\r1 ENTRY FREE.\n\r"},
        SmallCase{"EndAtTheTopOfMemoryAsStored", "t.t64",
                  [] {
                    // $FF00 + 256 is $10000, which does not fit in 16 bits and is stored as $0000.
                    // That is a right end address and is shown as it stands.
                    return makeTape({"C64S tape file", 1}, {tapeFile("TOP", 0xFF00, noiseBytes(256, 3))});
                  },
                  "oxlist", "  $FF00-$0000\n\r"},
        SmallCase{"EndOfOldToolsThatIsRight", "t.t64",
                  [] {
                    // $C000 + $3C6 is $C3C6, the value that elsewhere marks a false end. Here it
                    // fits the data, so the line must carry no word of mending.
                    return makeTape({"C64S tape file", 1},
                                    {tapeFile("RIGHT", 0xC000, noiseBytes(0x3C6, 4), 1, 0x82, 0xC3C6)});
                  },
                  "oxconv", "RIGHT.OVX\n"},
        SmallCase{"MendedEndBesideTheBlocksItCounts", "t.t64",
                  [] {
                    // The listing has to use the mended end for both the blocks and the address;
                    // the stored $9000 would make it 32768 bytes.
                    return makeTape({"C64S tape file", 1}, {tapeFile("ONE", 0x1000, kData1, 1, 0x82, 0x9000)});
                  },
                  "oxlist", image::directoryLine(2, "ONE", 0x82) + "  $1000-$11F4\n\r"},
        SmallCase{"MendedEndFromTheTopOfMemory", "t.t64",
                  [] {
                    // An end of $0000 is read as the top of memory, $10000, which from $1000 asks
                    // for 61440 bytes. Only 500 are there, so it is mended like any other end that
                    // reaches too far.
                    return makeTape({"C64S tape file", 1}, {tapeFile("ONE", 0x1000, kData1, 1, 0x82, 0x0000)});
                  },
                  "oxconv", "ONE.OVX, end address $0000 mended to $11F4\n"},
        SmallCase{"HeaderClaimingNoSlotSaysNoClaim", "t.t64",
                  [] {
                    // A claim of 0 slots agrees with the room there is, so the header line must
                    // end without a remark.
                    return makeTape({"C64S tape file", 0}, {});
                  },
                  "oxlist", "\" T64\n\r0 ENTRIES FREE.\n\r"},
        SmallCase{"HeaderClaimingOneSlotPastTheEnd", "t.t64",
                  [] {
                    // Cut to the 64 bytes of the header, so that not one slot is left for the
                    // claimed entry; the wording again needs the singular.
                    return makeTape({"C64S tape file", 0, 1}, {}).substr(0, 64);
                  },
                  "oxconv", "the header claims 1 directory slot, room for 0 before the data\n"},
        SmallCase{"Pc64LetterThatIsNoType", "game.x00",
                  [] { return "C64File\0GAME\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x01\x08xy"s; }, "oxconv",
                  "GAME.OVX, the extension letter X gives no file type: PRG\n"}),
    [](const auto& info) { return info.param.label; });

// ------------------------------------------------ C64 names on screen ---

// The code point of a glyph that is one UTF-8 character.
char32_t onlyCodePoint(std::string_view utf8) {
  // Decodes by the calling thread's locale, so it works only while a UTF-8 locale is set, as the
  // test below does.
  std::mbstate_t state{};
  wchar_t c = 0;
  const std::size_t n = std::mbrtowc(&c, utf8.data(), utf8.size(), &state);
  // mbrtowc gives the number of bytes it used, so equality means one character and nothing after
  // it. Its error values are huge numbers that match no glyph's length, and they end as 0 here as
  // well.
  return n == utf8.size() ? static_cast<char32_t>(c) : 0;
}

TEST(PetsciiDisplay, EveryByteIsOneCellAndNeverAControl) {
  // uselocale changes the locale of this thread alone, so other code in the process keeps its own.
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  ASSERT_NE(utf8, locale_t{});
  const locale_t before = uselocale(utf8);
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    for (const std::string_view glyph : {petscii::screenGlyph(static_cast<unsigned char>(byte)),
                                         petscii::olderBlockGlyph(static_cast<unsigned char>(byte))}) {
      const char32_t c = onlyCodePoint(glyph);
      ASSERT_NE(c, 0u) << glyph;
      // wcwidth gives -1 for a control character, 0 for a combining one and 2 for a wide one; only
      // 1 keeps the directory's columns in line.
      EXPECT_EQ(wcwidth(static_cast<wchar_t>(c)), 1) << glyph;
    }
    const char32_t older = onlyCodePoint(petscii::olderBlockGlyph(static_cast<unsigned char>(byte)));
    // The older glyph is for fonts that do not have the Unicode block U+1FB00 to U+1FBFF, so a
    // glyph from that block would be of no use there.
    EXPECT_FALSE(older >= 0x1FB00 && older <= 0x1FBFF) << "the older look-alike is from the Legacy Computing block";
  }
  // The old locale goes back first, because a locale must not be freed while it is in use.
  uselocale(before);
  freelocale(utf8);
}

TEST(PetsciiDisplay, AsTheC64sPowerOnSetShowsThem) {
  struct Case {
    unsigned char byte;
    std::string glyph;
    unsigned char cp437;
  };
  // Each byte is checked twice, as a Unicode glyph and as a code page 437 byte. Control codes show
  // the picture that code page has for them, so 0x0D is a note and 0x93 is ô, and a name cannot
  // move the cursor. 0xD4 has a glyph from the newer Unicode block and falls back to the plain bar
  // 0xB3.
  const std::vector<Case> cases = {
      {0x41, "A", 0x41}, {0x5A, "Z", 0x5A}, {0x40, "@", 0x40},          {0x5C, "£", 0x9C}, {0x5E, "↑", 0x18},
      {0x5F, "←", 0x1B}, {0xC1, "♠", 0x06}, {0xD3, "♥", 0x03},          {0xD8, "♣", 0x05}, {0xDA, "♦", 0x04},
      {0xDE, "π", 0xE3}, {0xFF, "π", 0xE3}, {0x61, "♠", 0x06},          {0xA0, " ", 0x20}, {0xE0, " ", 0x20},
      {0xB0, "┌", 0xDA}, {0xDD, "│", 0xB3}, {0xD4, "\U0001FB70", 0xB3}, {0x0D, "♪", 0x0D}, {0x09, "○", 0x09},
      {0x93, "ô", 0x93}, {0x00, " ", 0x00}, {0xA6, "▒", 0xB1},          {0xBF, "▚", 0xB1}, {0xD1, "●", 0x07},
      {0xD7, "○", 0x09},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(petscii::screenGlyph(c.byte), c.glyph);
    EXPECT_EQ(petscii::nearestCp437(c.byte), c.cp437);
  }
  EXPECT_EQ(petscii::olderBlockGlyph(0xD4), "▏");
  // A carriage return inside a name shows as one visible cell and does not send the rest of the
  // text to the start of the line.
  EXPECT_EQ(petscii::screenText("AB\rX"), "AB♪X");
}

// To a file or a pipe the names are the image's bytes.
TEST_F(Images, C64NamesThroughAPipeAreTheirBytes) {
  // Five bytes, so the file takes one block and 664 - 1 = 663 stay free.
  writeHostFile(at("tools/p.prg"), "\x01\x08xyz");
  // In cc1541 names "#0d" stands for the byte 0x0D, so the name holds a carriage return. The disk
  // name mixes cases: lower case becomes the unshifted letters, while upper case becomes the
  // shifted ones from 0xC1 up.
  ASSERT_EQ(shell("cd " + shellQuoted(at("tools")) + " && cc1541 -q -n 'TEST disk' -f 'ab#0dspoof' -w p.prg " +
                  shellQuoted(at("c.d64")) + " >/dev/null 2>&1"),
            0);
  const Outcome listed = run("oxlist", {"--inside", "c.d64"});
  EXPECT_EQ(listed.status, 0);
  // run() sends the output to a file, so the shifted letters and the carriage return must come
  // through as raw bytes, with no glyphs put in their place.
  EXPECT_EQ(listed.output,
            "0 \"\xD4\xC5\xD3\xD4 DISK       \" 00 2A\n\r1    \"AB\rSPOOF\"         PRG\n\r663 BLOCKS FREE.\n\r");
  const Outcome o = extract("c.d64");
  // The quoted name keeps the raw 0x0D, but in the container's host name it becomes "_", which
  // makes AB_SPOOF with exactly 8 characters.
  EXPECT_EQ(o.output, "1    \"AB\rSPOOF\"         PRG  AB_SPOOF.OVX\n");
}

}  // namespace
