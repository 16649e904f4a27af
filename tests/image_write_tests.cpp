// `oxconv --to-image`: containers and raw program files into D64, D71, D81
// and T64 images, each image read back by cbmconvert, by cc1541's listing and
// by the suite's own readers, byte for byte with names and types; refusals
// (full disks, full directories, names present, REL files, a BAM that
// disagrees, usage) leave the image exactly as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/image.h"
#include "common/image_write.h"
#include "oxconv/texts.h"
#include "tests/images_tools.h"
#include "tests/scratch_drive.h"

namespace {

namespace fs = std::filesystem;
namespace write = image::write;
namespace texts = oxconv::text::to_image;
using namespace std::string_literals;
using orvex::test::c64Programs;
using orvex::test::containerBytes;
using orvex::test::noiseBytes;
using orvex::test::readHostFile;
using orvex::test::shell;
using orvex::test::shellQuoted;
using orvex::test::writeHostFile;

// What one program run left behind: exit status, standard output and standard error. The status
// stays -1 until run() sets it, so an unfilled Outcome matches none of the expected codes 0, 1 and
// 2.
struct Outcome {
  int status = -1;
  std::string output;
  std::string report;
};

// A file to put on an image: the host file (a container, or a raw program
// file when `raw`), and what the image must then hold.
struct Item {
  // Relative to root_, which is also the working directory of the run, so the same string serves
  // as path and as argument.
  std::string hostName;
  std::string c64Name;  // as the directory shows it
  // Low bits give the kind (0 DEL, 1 SEQ, 2 PRG, 3 USR, 4 REL). 0x80 marks a closed file and 0x40
  // a locked one, so 0xC2 is a locked PRG.
  unsigned char type = 0x82;
  // place() splits the first two bytes off as the load address for a container, so a container
  // item needs at least two bytes here.
  std::string bytes;  // load address and data
  bool raw = false;
  std::string containerName = "";  // the container's name field, when not c64Name
};

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char above 0x7F can be.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Masking with 3 drops the closed and locked bits, so 0xC2 gives PRG. It would also turn REL
// (0x84) into DEL, so it suits just the four types in the table.
std::string typeName(unsigned char type) {
  static const char* const kNames[] = {"DEL", "SEQ", "PRG", "USR"};
  return kNames[type & 3];
}

// A closed PRG in a container whose host name is the lower-cased name: "ONE MORE" becomes "one
// more.ovx". The first two of the given bytes count as the load address, even where a test passes
// plain noise.
Item prg(std::string name, std::string bytes) { return {lower(name) + ".ovx", name, 0x82, std::move(bytes)}; }

// A collection with every type the writer takes, a name the container holds
// in lower case, a locked file and a raw program file.
std::vector<Item> collection(bool tape) {
  const auto& programs = c64Programs();
  std::vector<Item> items = {prg("HELLO", programs[0]), prg("SUM", programs[1]), prg("BIG", programs[2])};
  // The s suffix keeps the leading zero byte, at which a plain literal would end. The bytes 00 20
  // are the load address $2000.
  items.push_back({"notes.ovx", "NOTES", 0x81, "\x00\x20"s + noiseBytes(3000, 1)});
  // 254 bytes fill the data part of one disk sector exactly, the edge between one block and two.
  items.push_back({"save.ovx", "SAVE", 0x83, noiseBytes(254, 2)});
  // The sixth item: the cc1541 comparison below erases it by its index 5, so new items belong
  // after it or that index must follow.
  items.push_back({"game.ovx", "MY GAME 2", 0xC2, programs[0], false, "my game 2"});
  items.push_back({"tool.prg", "TOOL", 0x82, "\x00\xC0"s + noiseBytes(700, 3), true});
  if (!tape) items.push_back({"gone.ovx", "GONE", 0x80, noiseBytes(10, 4)});
  return items;
}

// Tells a file left alone from one replaced by a new file with equal bytes, since a rename over
// the old name brings another inode. A failed stat gives 0.
std::size_t inodeOf(const fs::path& path) {
  struct stat s {};
  return ::stat(path.c_str(), &s) == 0 ? static_cast<std::size_t>(s.st_ino) : 0;
}

// Shared fixture: toImage() writes the host files and runs oxconv on them, then the expect helpers
// read the image back through different programs. A fatal ASSERT inside a helper ends that helper,
// not the test that called it.
class ToImage : public orvex::test::ScratchDrive {
 protected:
  // io takes captured output and listings, out the suite's own extraction, opinion cbmconvert's
  // extraction, and tools the input files made for cc1541 or for path tests.
  ToImage() : ScratchDrive({.prefix = "to-image", .directories = {"io", "out", "opinion", "tools"}}) {}

  fs::path at(const std::string& name) const { return root_ / name; }

  // `limit` goes before the program in the shell ("ulimit -f 100;").
  Outcome run(std::string_view program, const std::vector<std::string>& arguments,
              const std::string& limit = "") const {
    const fs::path binary = fs::path(ORVEX_BINARY_DIR) / program / program;
    // The shell changes into root_ first, so arguments may be relative, and drive C maps to the
    // same directory. The timeout stops a program that hangs after 60 seconds.
    std::string command = "cd " + shellQuoted(root_) + " && " + limit + " HOME=" + shellQuoted(root_) +
                          " ORVEX_DRIVES=C=" + shellQuoted(root_) + " timeout 60 " + shellQuoted(binary);
    for (const auto& a : arguments) command += " " + shellQuoted(a);
    // Empty input makes a program that asks a question see end of file instead of waiting. The
    // captures go to io/, not root_, because the size limit test lists the files in root_.
    command += " </dev/null >" + shellQuoted(at("io/stdout")) + " 2>" + shellQuoted(at("io/stderr"));
    Outcome o;
    o.status = shell(command);
    o.output = readHostFile(at("io/stdout"));
    o.report = readHostFile(at("io/stderr"));
    return o;
  }

  // Writes the items' host files; their names, for the command line.
  std::vector<std::string> place(const std::vector<Item>& items) const {
    std::vector<std::string> names;
    for (const Item& item : items) {
      if (item.raw) {
        writeHostFile(at(item.hostName), item.bytes);
      } else {
        // The container may spell the name differently from the directory: "my game 2" goes in and
        // MY GAME 2 must come out.
        const std::string field = item.containerName.empty() ? item.c64Name : item.containerName;
        // Low byte first: 01 08 gives 0x0801. The casts to unsigned char stop bytes from 0x80 up
        // from being sign-extended into the other half.
        const auto load = static_cast<std::uint16_t>(static_cast<unsigned char>(item.bytes[0]) |
                                                     static_cast<unsigned char>(item.bytes[1]) << 8);
        // The load address travels as its own argument, so length and data both leave out the
        // first two bytes. A two-byte item becomes a container of length 0.
        writeHostFile(at(item.hostName),
                      containerBytes(field, item.type, static_cast<std::int32_t>(item.bytes.size() - 2),
                                     std::string_view(item.bytes).substr(2), load));
      }
      names.push_back(item.hostName);
    }
    return names;
  }

  // Creates the image, or adds to it if it is already there. Options in `more` follow the file
  // names, so "--force" ends the command line.
  Outcome toImage(const std::string& image, const std::vector<Item>& items, std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"--to-image", image};
    for (const std::string& name : place(items)) arguments.push_back(name);
    arguments.insert(arguments.end(), more.begin(), more.end());
    return run("oxconv", arguments);
  }

  // cbmconvert's extraction gives every file back with its name and type.
  void expectCbmconvertGivesBack(const std::string& image, const std::vector<Item>& items) {
    // Emptied first, because a test may call this several times and files from an earlier
    // extraction would spoil the count below.
    const fs::path dir = at("opinion");
    fs::remove_all(dir);
    fs::create_directories(dir);
    // cbmconvert is told the input kind: -t for a tape image, -d for a disk image.
    const std::string flag = image.ends_with(".t64") ? "-t" : "-d";
    ASSERT_EQ(shell("cd " + shellQuoted(dir) + " && cbmconvert -v0 -N " + flag + " " + shellQuoted(at(image)) +
                    " >/dev/null 2>&1"),
              0);
    // The loop over the items finds missing or changed files; the count finds additional ones.
    std::size_t count = 0;
    for (const auto& e : fs::directory_iterator(dir)) count += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(count, items.size());
    for (const Item& item : items) {
      // A DEL file on a tape is expected back as a PRG, while disks keep the type.
      // expectSuiteGivesBack makes the same exception.
      const std::string type = image.ends_with(".t64") && (item.type & 3) == 0 ? "prg" : lower(typeName(item.type));
      EXPECT_EQ(readHostFile(dir / (lower(item.c64Name) + "." + type)), item.bytes) << image << " " << item.c64Name;
    }
  }

  // cc1541's listing shows every file with its blocks, name and type.
  void expectCc1541Lists(const std::string& image, const std::vector<Item>& items) {
    // A copy: cc1541 writes the image back after listing it.
    const fs::path copy = at("io/listed" + image.substr(image.rfind('.')));
    // The copy keeps the image's extension. Overwriting is needed because a second listing of the
    // same kind in one test reuses the name.
    fs::copy_file(at(image), copy, fs::copy_options::overwrite_existing);
    ASSERT_EQ(shell("cc1541 " + shellQuoted(copy) + " >" + shellQuoted(at("io/listing")) + " 2>&1"), 0);
    const std::string listing = readHostFile(at("io/listing"));
    for (const Item& item : items) {
      // Rebuilds the start of cc1541's line: the block count padded to five columns, then the
      // quoted name in 18 columns, 16 characters and two quotes. SAVE gives 1, four spaces, "save"
      // padded by 12 spaces, one more space and prg. A lock mark after the type is not compared.
      std::string line = std::to_string(image::blocksFor(item.bytes.size()));
      line.resize(std::max<std::size_t>(line.size() + 1, 5), ' ');
      std::string quoted = "\"" + lower(item.c64Name) + "\"";
      quoted.resize(18, ' ');
      line += quoted + " " + lower(typeName(item.type));
      EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
    }
  }

  // The suite's own readers: oxlist --inside lists each name, and
  // oxconv --all-entries gives back each file with its type byte.
  void expectSuiteGivesBack(const std::string& image, const std::vector<Item>& items) {
    const Outcome listed = run("oxlist", {"--inside", image});
    EXPECT_EQ(listed.status, 0) << listed.report;
    // Emptied before the extraction, so what is found in it afterwards comes from this image.
    fs::remove_all(at("out"));
    fs::create_directories(at("out"));
    const Outcome o = run("oxconv", {"--all-entries", image, "out"});
    EXPECT_EQ(o.status, 0) << o.output << o.report;
    std::map<std::string, std::string> byName;
    for (const auto& e : fs::directory_iterator(at("out"))) {
      const std::string container = readHostFile(e.path());
      // The name field is 16 bytes at offset 31. Going through c_str() ends the key at the field's
      // first zero byte, so a short name matches c64Name without its filler.
      byName[container.substr(31, 16).c_str()] = container;
    }
    const bool tape = image.ends_with(".t64");
    for (const Item& item : items) {
      EXPECT_NE(listed.output.find("\"" + item.c64Name + "\""), std::string::npos) << listed.output;
      ASSERT_EQ(byName.count(item.c64Name), 1u) << item.c64Name << "\n" << o.output;
      const std::string& container = byName[item.c64Name];
      // Offset 254 holds the load address and 256 the data, so this compares both, and the
      // container must end where the item ends.
      EXPECT_EQ(container.substr(254), item.bytes) << item.c64Name;
      const unsigned char type = tape && (item.type & 3) == 0 ? 0x82 : item.type;
      // The whole type byte is compared, so the locked bit of 0xC2 has to survive the way onto the
      // image and back.
      EXPECT_EQ(static_cast<unsigned char>(container[4]), type) << item.c64Name;
    }
  }

  std::string imageBytes(const std::string& image) const { return readHostFile(at(image)); }

  // The BAM agrees with the chains.
  void expectBamExact(const std::string& image) const {
    // For disks only: a tape has no BAM, and callers skip this check for t64. On a disagreement
    // the message names the track and sector found.
    const std::string bytes = imageBytes(image);
    const auto form = write::formOf(bytes);
    ASSERT_TRUE(form.has_value());
    const write::BamCheck check = write::checkBam(bytes, *form);
    EXPECT_EQ(check.fault, write::BamFault::none) << check.track << "/" << check.sector;
  }

  // A refused run: status 1, each refusal named, the image as it was (same bytes, same inode).
  void expectRefused(const Outcome& o, const std::string& image, const std::string& before, std::size_t inode,
                     const std::vector<std::string_view>& reasons) const {
    // The reasons may stand anywhere in the error output and in any order. Comparing the inode as
    // well as the bytes also catches an image that was rewritten with the same content.
    EXPECT_EQ(o.status, 1) << o.output << o.report;
    for (const std::string_view reason : reasons) EXPECT_NE(o.report.find(reason), std::string::npos) << o.report;
    EXPECT_EQ(imageBytes(image), before);
    EXPECT_EQ(inodeOf(at(image)), inode);
  }
};

// ------------------------------------------------ every kind of image ---

class EveryKind : public ToImage, public ::testing::WithParamInterface<std::string> {};

// Covers creation from nothing. The parameter is both the file extension and the kind handed to
// readImage.
TEST_P(EveryKind, ANewImageGivesEveryFileBackThroughEveryReader) {
  const std::string image = "new." + GetParam();
  const bool tape = GetParam() == "t64";
  const std::vector<Item> items = collection(tape);
  const Outcome o = toImage(image, items);
  ASSERT_EQ(o.status, 0) << o.report;
  EXPECT_EQ(o.report, "");
  // The sign after PRG marks the locked file, and the name shows in upper case although the
  // container holds it in lower case.
  EXPECT_NE(o.output.find("\"MY GAME 2\"        PRG<  added"), std::string::npos) << o.output;
  expectCbmconvertGivesBack(image, items);
  if (!tape) expectCc1541Lists(image, items);
  expectSuiteGivesBack(image, items);
  const image::Listing listing = image::readImage(imageBytes(image), GetParam());
  // Without --name the title comes from the image's file name. A disk title is padded with 0xA0,
  // so its fourth character is padding; a tape title ends after NEW.
  EXPECT_EQ(listing.title.substr(0, 4), tape ? "NEW" : "NEW\xA0");
  if (!tape) {
    expectBamExact(image);
    EXPECT_EQ(listing.diskId.substr(0, 2), "00");
  }
}

// A program of its load address alone is a file of no data: it still comes
// back, alone on the image and last of several.
TEST_P(EveryKind, AProgramOfNoDataComesBackThroughEveryReader) {
  const std::string image = "empty." + GetParam();
  // The two bytes are the load address $0801, so the data length is 0. The second run then puts an
  // empty file behind one that has data.
  const std::vector<Item> alone = {prg("NOTHING", "\x01\x08"s)};
  ASSERT_EQ(toImage(image, alone).status, 0);
  expectCbmconvertGivesBack(image, alone);
  expectSuiteGivesBack(image, alone);
  const std::vector<Item> after = {prg("SOME", "\x01\x08" + noiseBytes(300, 7)), prg("NONE", "\x00\xC0"s)};
  ASSERT_EQ(toImage(image, after).status, 0);
  std::vector<Item> all = alone;
  all.insert(all.end(), after.begin(), after.end());
  expectCbmconvertGivesBack(image, all);
  expectSuiteGivesBack(image, all);
}

TEST_P(EveryKind, FilesAddedToAnImageOfAnotherToolKeepItsFiles) {
  const std::string image = "old." + GetParam();
  // A raw file without an extension, since cbmconvert is handed the host file itself and the entry
  // has to be called FIRST.
  const std::vector<Item> first = {{"first", "FIRST", 0x82, c64Programs()[1], true}};
  const std::vector<Item> second = {prg("SECOND", c64Programs()[2]), prg("THIRD", noiseBytes(5000, 9))};
  // cbmconvert writes the disks (it writes no T64); the suite's own tape stands in for a tape.
  if (GetParam() == "t64") {
    ASSERT_EQ(toImage(image, first).status, 0);
  } else {
    place(first);
    // The output switch picks the disk format: -D4 for d64, -D7 for d71 and -D8 for d81.
    const std::string flag = GetParam() == "d64" ? "-D4" : GetParam() == "d71" ? "-D7" : "-D8";
    ASSERT_EQ(shell("cd " + shellQuoted(root_) + " && cbmconvert -v0 " + flag + " " + image + " first >/dev/null"), 0);
  }
  const Outcome o = toImage(image, second);
  ASSERT_EQ(o.status, 0) << o.report;
  // Checking the joined list shows both that the new files arrived and that the other tool's file
  // is unchanged.
  std::vector<Item> all = first;
  all.insert(all.end(), second.begin(), second.end());
  expectSuiteGivesBack(image, all);
  expectCbmconvertGivesBack(image, all);
  if (GetParam() != "t64") expectBamExact(image);
}

// The parameter doubles as the test name's suffix. GoogleTest accepts letters and digits there, so
// a value with a dot would not do.
INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind, ::testing::Values("d64", "d71", "d81", "t64"),
                         [](const auto& info) { return info.param; });

// The same files, written by cc1541 and by the suite: the same files and free count.
TEST_F(ToImage, AD64HoldsWhatCc1541WritesFromTheSameFiles) {
  std::vector<Item> items = collection(false);
  items.erase(items.begin() + 5);  // cc1541 takes raw files: no container names in lower case
  std::string command = "cc1541 -q";
  for (const Item& item : items) {
    writeHostFile(at("tools/" + lower(item.c64Name)), item.bytes);
    // -T and -f set type and name for the file that the next -w writes, so they must come before
    // it. The names go into the command unquoted and must hold no spaces.
    command += " -T " + typeName(item.type) + " -f " + lower(item.c64Name) + " -w " + lower(item.c64Name);
  }
  ASSERT_EQ(shell("cd " + shellQuoted(at("tools")) + " && " + command + " theirs.d64 >/dev/null 2>&1"), 0);
  ASSERT_EQ(toImage("ours.d64", items).status, 0);
  const std::string theirsBytes = readHostFile(at("tools/theirs.d64"));
  const std::string oursBytes = imageBytes("ours.d64");
  const image::Listing theirs = image::readImage(theirsBytes, "d64");
  const image::Listing ours = image::readImage(oursBytes, "d64");
  EXPECT_EQ(ours.blocksFree, theirs.blocksFree);
  ASSERT_EQ(ours.entries.size(), theirs.entries.size());
  // Compared by position, so both images must list the files in the same order.
  for (std::size_t i = 0; i < ours.entries.size(); ++i) {
    EXPECT_EQ(ours.entries[i].name, theirs.entries[i].name);
    EXPECT_EQ(ours.entries[i].typeByte, theirs.entries[i].typeByte);
    EXPECT_EQ(ours.entries[i].blocks, theirs.entries[i].blocks);
    // Contents are read through each image's own listing, so the two programs may place the files
    // on different sectors.
    EXPECT_EQ(image::fileBytes(oursBytes, ours, ours.entries[i]),
              image::fileBytes(theirsBytes, theirs, theirs.entries[i]));
  }
}

// The 1541's own layout: files from the tracks beside the directory, interleave 10.
TEST_F(ToImage, ADiskIsLaidOutAsTheDriveLaysItOut) {
  // 254 * 5 bytes fill five sectors exactly and NEXT takes one, which gives the six blocks
  // subtracted from 664 at the end.
  ASSERT_EQ(toImage("lay.d64", {prg("LONG", noiseBytes(254 * 5, 5)), prg("NEXT", noiseBytes(10, 6))}).status, 0);
  const std::string bytes = imageBytes("lay.d64");
  const image::Listing listing = image::readImage(bytes, "d64");
  ASSERT_EQ(listing.entries.size(), 2u);
  EXPECT_EQ(listing.entries[0].firstTrack, 17);
  EXPECT_EQ(listing.entries[0].firstSector, 0);
  const auto link = [&](int track, int sector) {
    // Counting 21 sectors for each earlier track holds for tracks 1 to 17, so this lambda must not
    // be used beyond the start of track 18. The first two bytes of a sector name the next one in
    // the chain.
    const std::size_t at = (static_cast<std::size_t>(track - 1) * 21 + static_cast<std::size_t>(sector)) * 256;
    return std::pair<int, int>(static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>(bytes[at + 1]));
  };
  // With interleave 10 the chain runs 0, 10, 20. The next step gives 30, less the track's 21
  // sectors is 9, and one back is 8.
  EXPECT_EQ(link(17, 0), std::make_pair(17, 10));
  EXPECT_EQ(link(17, 10), std::make_pair(17, 20));
  EXPECT_EQ(link(17, 20), std::make_pair(17, 8));  // one back after wrapping round, as the 1541 does
  EXPECT_EQ(listing.entries[1].firstTrack, 17);
  EXPECT_EQ(listing.blocksFree, 664 - 6);
}

// ------------------------------------------------------------ refusals ---

TEST_F(ToImage, AFileThatDoesNotFitLeavesTheImageAsItWas) {
  // 600 of the 664 blocks go to HUGE, so 64 stay free.
  ASSERT_EQ(toImage("full.d64", {prg("HUGE", noiseBytes(254 * 600, 1))}).status, 0);
  const std::string before = imageBytes("full.d64");
  const std::size_t inode = inodeOf(at("full.d64"));
  // SMALL takes one of the 64 free blocks and TOOBIG needs 70. The run is refused as a whole, so
  // SMALL must not appear on the image either.
  const Outcome o = toImage("full.d64", {prg("SMALL", noiseBytes(100, 2)), prg("TOOBIG", noiseBytes(254 * 70, 3))});
  expectRefused(o, "full.d64", before, inode, {texts::kDiskFull, "TOOBIG.OVX"});
  // The report blames just the file that did not fit.
  EXPECT_EQ(o.report.find("SMALL.OVX"), std::string::npos) << o.report;
  // Exactly the blocks left fit.
  const int left = image::readImage(before, "d64").blocksFree;
  // 254 bytes a block times the 64 blocks left is 16256 bytes, which brings the free count to 0.
  const Outcome fits = toImage("full.d64", {prg("REST", noiseBytes(254 * static_cast<std::size_t>(left), 4))});
  EXPECT_EQ(fits.status, 0) << fits.report;
  EXPECT_EQ(image::readImage(imageBytes("full.d64"), "d64").blocksFree, 0);
  expectBamExact("full.d64");
  // The expected items are built again here, which relies on noiseBytes giving the same bytes for
  // the same length and seed.
  expectCbmconvertGivesBack("full.d64", {prg("HUGE", noiseBytes(254 * 600, 1)),
                                         prg("REST", noiseBytes(254 * static_cast<std::size_t>(left), 4))});
}

TEST_F(ToImage, ADirectoryOf144EntriesAndNoMore) {
  // The directory track has 18 sectors of 8 entries, 144 in all. The files hold 22 to 165 bytes,
  // one block each, so the directory is full while the disk still has room.
  std::vector<Item> items;
  for (int i = 0; i < 144; ++i)
    items.push_back(prg("F" + std::to_string(i), "\x01\x08"s + noiseBytes(static_cast<std::size_t>(20 + i), i)));
  const Outcome o = toImage("many.d64", items);
  ASSERT_EQ(o.status, 0) << o.report;
  expectCbmconvertGivesBack("many.d64", items);
  expectCc1541Lists("many.d64", items);
  expectSuiteGivesBack("many.d64", items);
  expectBamExact("many.d64");
  const std::string before = imageBytes("many.d64");
  const std::size_t inode = inodeOf(at("many.d64"));
  // The escape \x08 ends at x, which is no hex digit, so the item is a load address and one data
  // byte. Space for it exists; the missing directory entry causes the refusal.
  expectRefused(toImage("many.d64", {prg("ONE MORE", "\x01\x08x")}), "many.d64", before, inode,
                {texts::kDirectoryFull});
}

TEST_F(ToImage, ANameOnTheImageIsReplacedOnlyWithForce) {
  for (const std::string kind : {"d64", "d81", "t64"}) {
    const std::string image = "names." + kind;
    // 2000 bytes need 8 blocks at 254 bytes each, and the 900 bytes of the newer file need 4.
    ASSERT_EQ(toImage(image, {prg("SAME", noiseBytes(2000, 1)), prg("OTHER", noiseBytes(300, 2))}).status, 0);
    const std::string before = imageBytes(image);
    const std::size_t inode = inodeOf(at(image));
    const Item newer = prg("SAME", noiseBytes(900, 3));
    // The same command without and then with --force, so the option alone makes the difference.
    expectRefused(toImage(image, {newer}), image, before, inode, {texts::kNameExistsSuffix});
    const Outcome o = toImage(image, {newer}, {"--force"});
    ASSERT_EQ(o.status, 0) << o.report;
    EXPECT_NE(o.output.find(texts::kReplaced), std::string::npos);
    // The replaced file must appear once with its new bytes, and OTHER must be untouched by the
    // freeing of the old blocks.
    const std::vector<Item> now = {prg("OTHER", noiseBytes(300, 2)), newer};
    expectSuiteGivesBack(image, now);
    expectCbmconvertGivesBack(image, now);
    if (kind != "t64") {
      expectBamExact(image);
      // The old file's blocks came back: 8 blocks out, 4 in.
      EXPECT_EQ(image::readImage(imageBytes(image), kind).blocksFree, image::readImage(before, kind).blocksFree + 4);
    }
  }
}

TEST_F(ToImage, RelAndUnknownTypesAreRefusedAndNoImageIsMade) {
  // GOOD could be written by itself. It is here to show that refusing the other two stops the
  // whole run before an image appears.
  std::vector<Item> items = {prg("GOOD", noiseBytes(100, 1))};
  items.push_back({"rel.ovx", "RECORDS", 0x84, noiseBytes(640, 2)});
  items.push_back({"ibm.ovx", "PART", 0x85, noiseBytes(640, 3)});
  const Outcome o = toImage("none.d64", items);
  EXPECT_EQ(o.status, 1);
  // The report names host files in upper case, and an unknown type is followed by its byte in hex.
  EXPECT_NE(o.report.find("REL.OVX: "s + std::string(texts::kRelRefused)), std::string::npos) << o.report;
  EXPECT_NE(o.report.find("IBM.OVX: "s + std::string(texts::kTypeRefusedPrefix) + "85"), std::string::npos) << o.report;
  EXPECT_FALSE(fs::exists(at("none.d64")));
}

// cc1541 writes 40-track images with the SpeedDOS BAM; error bytes stay too.
TEST_F(ToImage, FortyTracksAndErrorBytesKeepTheirForm) {
  writeHostFile(at("tools/first"), c64Programs()[0]);
  ASSERT_EQ(shell("cd " + shellQuoted(at("tools")) + " && cc1541 -q -4 -f first -w first " +
                  shellQuoted(at("forty.d64")) + " >/dev/null 2>&1"),
            0);
  // More than tracks 1-35 hold: the rest goes onto tracks 36-40.
  const int free35 = image::readImage(imageBytes("forty.d64"), "d64").blocksFree;
  // The free count covers tracks 1 to 35. Tracks 36 to 40 add 5 * 17 = 85 sectors, so 50 blocks
  // more must spill onto them and still fit.
  const Item big = prg("BIG", noiseBytes(254 * static_cast<std::size_t>(free35 + 50), 7));
  ASSERT_EQ(toImage("forty.d64", {big}).status, 0);
  // 683 sectors on 35 tracks and 85 on the next five make 768, times 256 bytes.
  EXPECT_EQ(imageBytes("forty.d64").size(), 196608u);
  expectBamExact("forty.d64");
  const auto form = write::formOf(imageBytes("forty.d64"));
  EXPECT_EQ(form->extraBamOffset, 0xC0);
  expectSuiteGivesBack("forty.d64", {big});
  expectCc1541Lists("forty.d64", {big});

  ASSERT_EQ(toImage("errors.d64", {prg("A", noiseBytes(500, 1))}).status, 0);
  // One error byte for each of the 683 sectors goes behind the image. The filler value 5 differs
  // from the 1 expected for newly written sectors, so the two can be told apart.
  writeHostFile(at("errors.d64"), imageBytes("errors.d64") + std::string(683, '\x05'));
  ASSERT_EQ(toImage("errors.d64", {prg("B", noiseBytes(500, 2))}).status, 0);
  const std::string bytes = imageBytes("errors.d64");
  // 683 * 256 = 174848 bytes of sectors plus 683 error bytes: adding a file must neither drop nor
  // lengthen the tail.
  ASSERT_EQ(bytes.size(), 175531u);
  const image::Listing listing = image::readImage(bytes, "d64");
  ASSERT_EQ(listing.entries.size(), 2u);
  // B's two sectors say "no error"; the rest is as it was.
  EXPECT_EQ(std::count(bytes.begin() + 174848, bytes.end(), '\x01'), 2);
  expectSuiteGivesBack("errors.d64", {prg("A", noiseBytes(500, 1)), prg("B", noiseBytes(500, 2))});
}

TEST_F(ToImage, ABamThatDisagreesIsRefusedAndStillReads) {
  ASSERT_EQ(toImage("bam.d64", {prg("KEEP", noiseBytes(1000, 1))}).status, 0);
  std::string bytes = imageBytes("bam.d64");
  // Track 17's first sector is KEEP's first: mark it free.
  const std::size_t bam = 0x16500;
  // The BAM has four bytes for each track from offset 4: a free count, then a bitmap in which a
  // set bit means free. Bit 0 of the first bitmap byte stands for sector 0.
  bytes[bam + 4 * 17 + 1] = static_cast<char>(bytes[bam + 4 * 17 + 1] | 1);
  // The count goes up with the bit, so count and bitmap agree with each other and the fault can be
  // found only by following KEEP's chain.
  bytes[bam + 4 * 17] = static_cast<char>(bytes[bam + 4 * 17] + 1);
  writeHostFile(at("bam.d64"), bytes);
  const std::size_t inode = inodeOf(at("bam.d64"));
  expectRefused(toImage("bam.d64", {prg("NEW", noiseBytes(10, 2))}), "bam.d64", bytes, inode,
                {texts::kBamPrefix, texts::kBamUsedButFree, "track 17 sector 0"});
  // Reading goes on working with the faulty BAM; the refusal concerns writing.
  expectSuiteGivesBack("bam.d64", {prg("KEEP", noiseBytes(1000, 1))});
  // A wrong free count is a disagreement too.
  bytes[bam + 4 * 17 + 1] = static_cast<char>(bytes[bam + 4 * 17 + 1] & ~1);
  // The bitmap is right again but the count is still one too high, so this run must give the other
  // message.
  writeHostFile(at("bam.d64"), bytes);
  expectRefused(toImage("bam.d64", {prg("NEW", noiseBytes(10, 2))}), "bam.d64", bytes, inodeOf(at("bam.d64")),
                {texts::kBamCount});
}

TEST_F(ToImage, NewOverAnExistingImageNeedsForce) {
  ASSERT_EQ(toImage("disk.d64", {prg("OLD", noiseBytes(100, 1))}).status, 0);
  const std::string before = imageBytes("disk.d64");
  // --new means starting an empty image, which would lose OLD, so by itself it is refused when the
  // file exists.
  expectRefused(toImage("disk.d64", {prg("NEW", noiseBytes(100, 2))}, {"--new"}), "disk.d64", before,
                inodeOf(at("disk.d64")), {texts::kExistsNeedsForce});
  // In the name, the part after the comma is the disk ID. Both parts are given in lower case and
  // must be stored in upper case.
  const Outcome o = toImage("disk.d64", {prg("NEW", noiseBytes(100, 2))}, {"--new", "--force", "--name", "my disk,ab"});
  ASSERT_EQ(o.status, 0) << o.report;
  const image::Listing listing = image::readImage(imageBytes("disk.d64"), "d64");
  // Seven characters and nine of padding fill the 16-byte title field.
  EXPECT_EQ(listing.title, "MY DISK" + std::string(9, '\xA0'));
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, \xA0
  // would swallow the 2A.
  EXPECT_EQ(listing.diskId,
            "AB\xA0"
            "2A");
  expectSuiteGivesBack("disk.d64", {prg("NEW", noiseBytes(100, 2))});
  // A single entry shows that OLD went away with the old image.
  EXPECT_EQ(listing.entries.size(), 1u);
}

TEST_F(ToImage, UsageErrorsEndWithStatusTwo) {
  // The input file exists, so a failure below comes from the arguments and not from a missing
  // file.
  place({prg("A", noiseBytes(10, 1))});
  // In turn: no image, no input file, an unknown option, a title of 17 characters where 16 fit, an
  // ID of three characters, and an extension that is no image kind. The first list spells out its
  // type because the loop cannot deduce one from nested braces.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--to-image"},
                                                    {"--to-image", "x.d64"},
                                                    {"--to-image", "x.d64", "a.ovx", "--bogus"},
                                                    {"--to-image", "x.d64", "a.ovx", "--name", "SEVENTEEN CHARS!!"},
                                                    {"--to-image", "x.d64", "a.ovx", "--name", "N,ABC"},
                                                    {"--to-image", "x.zip", "a.ovx"}}) {
    const Outcome o = run("oxconv", arguments);
    EXPECT_EQ(o.status, 2) << arguments.back() << o.report;
    EXPECT_NE(o.report.find("Try 'oxconv --help'."), std::string::npos) << o.report;
    EXPECT_FALSE(fs::exists(at("x.d64")));
    EXPECT_FALSE(fs::exists(at("x.zip")));
  }
}

// A write that the file size limit cuts short: reported, the old image whole
// and no part left beside it.
TEST_F(ToImage, ASizeLimitDuringTheWriteLeavesTheOldImageWhole) {
  ASSERT_EQ(toImage("limit.d64", {prg("OLD", noiseBytes(1000, 1))}).status, 0);
  const std::string before = imageBytes("limit.d64");
  const std::size_t inode = inodeOf(at("limit.d64"));
  place({prg("NEW", noiseBytes(1000, 2))});
  // The limit counts blocks of 512 or 1024 bytes depending on the shell, so 100 of them are at
  // most 102400 bytes, less than the 174848 of a D64. Exceeding it raises SIGXFSZ, whose default
  // action ends the process, yet status 1 and a message are expected.
  const Outcome o = run("oxconv", {"--to-image", "limit.d64", "new.ovx"}, "ulimit -f 100;");
  expectRefused(o, "limit.d64", before, inode, {"LIMIT.D64"});
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(root_))
    if (e.is_regular_file()) files.push_back(e.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before the comparison. old.ovx
  // is still there from the first run.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"limit.d64", "new.ovx", "old.ovx"}));
}

// --------------------------------------------------------------- tapes ---

TEST_F(ToImage, ARawProgramIsNamedAfterItsOwnFileNameWhateverPathLeadsToIt) {
  for (const char* name : {"one.prg", "two.prg", "three.prg", "four.prg"})
    writeHostFile(at("tools") / name, "\x00\xC0"s + noiseBytes(20, 5));
  // Backslashes, a drive letter, a drive without a leading separator and a plain host path. The
  // upper-case spellings must find the lower-case files, and the entries must follow the order of
  // the arguments.
  const Outcome o = run("oxconv", {"--to-image", "raw.d64", "TOOLS\\ONE.PRG", "C:\\TOOLS\\TWO.PRG", "C:TOOLS/THREE.PRG",
                                   "./tools/four.prg"});
  ASSERT_EQ(o.status, 0) << o.report;
  const image::Listing listing = image::readImage(imageBytes("raw.d64"), "d64");
  ASSERT_EQ(listing.entries.size(), 4u);
  EXPECT_EQ(listing.entries[0].name, "ONE");
  EXPECT_EQ(listing.entries[1].name, "TWO");
  EXPECT_EQ(listing.entries[2].name, "THREE");
  EXPECT_EQ(listing.entries[3].name, "FOUR");
}

// The header's data length says where a container's data end: bytes a
// transfer appended are left out, and data cut short go in as far as held.
TEST_F(ToImage, AContainerGivesItsStatedDataAndNoTrailingBytes) {
  const std::string data = noiseBytes(600, 3);
  // The header states 600 bytes and 128 more follow them, which must not reach the image.
  writeHostFile(at("padded.ovx"), containerBytes("PADDED", 0x82, 600, data) + std::string(128, '\x1A'));
  // The data start at offset 256, so this keeps 100 of the 600 stated bytes.
  writeHostFile(at("cut.ovx"), containerBytes("CUT", 0x82, 600, data).substr(0, 256 + 100));
  for (const std::string image : {"padded.d64", "padded.t64"}) {
    const Outcome o = run("oxconv", {"--to-image", image, "padded.ovx", "cut.ovx"});
    ASSERT_EQ(o.status, 0) << o.report;
    // No load address was passed to containerBytes above; 01 08 is what its default must give.
    expectCbmconvertGivesBack(image, {prg("PADDED", "\x01\x08" + data), prg("CUT", "\x01\x08" + data.substr(0, 100))});
  }
}

TEST_F(ToImage, AOneFileTapeConvertsWithThePlainConverter) {
  const Item item = prg("HELLO", c64Programs()[0]);
  const Outcome written = toImage("one.t64", {item});
  ASSERT_EQ(written.status, 0);
  EXPECT_TRUE(written.output.ends_with("\n1 file on the tape.\n")) << written.output;
  const std::string tape = imageBytes("one.t64");
  EXPECT_EQ(tape.substr(0, 14), "C64S tape file");
  // The file data start at 1024, behind a 64-byte header and 30 directory entries of 32 bytes. The
  // load address is kept in the entry, so two bytes fewer are stored.
  ASSERT_EQ(tape.size(), 1024 + item.bytes.size() - 2);
  EXPECT_EQ(tape.substr(1024), item.bytes.substr(2));
  // Without --to-image the same program converts in the other direction, from the tape to a
  // container.
  const Outcome o = run("oxconv", {"one.t64", "one.ovx"});
  ASSERT_EQ(o.status, 0) << o.report;
  EXPECT_EQ(o.report, "");
  // The plain converter takes a tape's end address as its last byte's, one
  // past the directory's exclusive end: what it reads starts with the file.
  const std::string container = readHostFile(at("one.ovx"));
  EXPECT_EQ(container.substr(254, item.bytes.size()), item.bytes);
  EXPECT_EQ(container.substr(31, 5), "HELLO");
}

TEST_F(ToImage, ATapeGrowsItsDirectoryPastThirtyEntries) {
  // 25 files fit the first directory of 30 entries. Adding 15 makes 40, so the directory has to
  // grow while the data already on the tape stay readable.
  std::vector<Item> items;
  for (int i = 0; i < 25; ++i)
    items.push_back(prg("T" + std::to_string(i), noiseBytes(50 + 10 * static_cast<std::size_t>(i), i)));
  ASSERT_EQ(toImage("long.t64", items).status, 0);
  std::vector<Item> more;
  for (int i = 25; i < 40; ++i)
    more.push_back(prg("T" + std::to_string(i), noiseBytes(50 + 10 * static_cast<std::size_t>(i), i)));
  ASSERT_EQ(toImage("long.t64", more).status, 0);
  items.insert(items.end(), more.begin(), more.end());
  expectCbmconvertGivesBack("long.t64", items);
  expectSuiteGivesBack("long.t64", items);
  const image::Listing listing = image::readImage(imageBytes("long.t64"), "t64");
  ASSERT_EQ(listing.entries.size(), 40u);
  // Growing the directory must also keep the entries in the order they were added.
  for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(listing.entries[i].name, items[i].c64Name);
  // End addresses exclusive: the end minus the start is the data's length.
  EXPECT_EQ(listing.entries[3].statedEnd - listing.entries[3].startAddress, items[3].bytes.size() - 2);
  EXPECT_FALSE(listing.entries[3].endMended);
  // Data that would run past $FFFF cannot be a tape file.
  const std::string before = imageBytes("long.t64");
  // $F000 plus 0x1001 bytes puts the last byte at $10000, one beyond the 16-bit range; one byte
  // less would end exactly at $FFFF.
  expectRefused(toImage("long.t64", {prg("HIGH", "\x00\xF0"s + noiseBytes(0x1001, 1))}), "long.t64", before,
                inodeOf(at("long.t64")), {texts::kTapeTooLarge});
}

}  // namespace
