// The monitor's changes inside an image headless: scratch, rename and file
// type on D64, D71, D81 and T64 images made by cc1541, cbmconvert and the
// tests' tape writer, each result read back by cbmconvert and by the suite's
// own readers; images another program changed, broken BAMs and locked files
// are refused and leave the image as it was.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/image.h"
#include "common/image_write.h"
#include "diskmon/commands.h"
#include "diskmon/dialogs.h"
#include "diskmon/filetable.h"
#include "diskmon/image_commands.h"
#include "diskmon/image_edit.h"
#include "diskmon/monitor.h"
#include "diskmon/place.h"
#include "diskmon/state.h"
#include "diskmon/texts.h"
#include "platform/screen/console_testing.h"
#include "tests/images_tools.h"
#include "tests/scratch_drive.h"

namespace {

namespace fs = std::filesystem;
using namespace diskmon;
using orvex::test::c64Programs;
using orvex::test::readHostFile;
using orvex::test::shell;
using orvex::test::shellQuoted;
using orvex::test::writeHostFile;

// The list pads its names with blanks; they are cut here so that tests can compare plain names. A
// name of blanks alone becomes "", as npos + 1 wraps to 0.
std::string nameOf(const FileEntry& entry) {
  std::string name(entry.name.begin(), entry.name.end());
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

// The text has to lie within a single row; a message broken over two rows is not found.
bool screenShows(const console::Screen& screen, std::string_view text) {
  for (int row = 1; row <= 25; ++row)
    if (console::rowText(screen, row).find(text) != std::string::npos) return true;
  return false;
}

class ImageEdit : public orvex::test::ScratchDrive {
 protected:
  // C64 is the directory the monitor lists, tools holds the source files for the image makers, and
  // opinion receives what cbmconvert extracts.
  ImageEdit() : ScratchDrive({.prefix = "diskmon-image-edit", .directories = {"C64", "tools", "opinion"}}) {}

  fs::path at(const std::string& name) const { return root_ / name; }

  // HELLO, SUM, BIG (the cc65 programs) and NOTES (SEQ) on a disk image that
  // cbmconvert writes (-D4 D64, -D7 D71, -D8 D81), or a 40-track one by cc1541 ("40").
  void makeDisk(const std::string& name, const std::string& flag) {
    // The sources are written under fixed names because the image makers run inside tools and are
    // given bare file names; cbmconvert takes each file's name and type from them. An ASSERT that
    // fails in here ends only makeDisk, not the test that called it.
    const auto& programs = c64Programs();
    writeHostFile(at("tools/hello.prg"), programs[0]);
    writeHostFile(at("tools/sum.prg"), programs[1]);
    writeHostFile(at("tools/big.prg"), programs[2]);
    writeHostFile(at("tools/notes.seq"), orvex::test::noiseBytes(3000, 1));
    if (flag == "40") {  // a 40-track D64 with the SpeedDOS BAM, by cc1541
      ASSERT_EQ(shell("cd " + shellQuoted(at("tools")) +
                      " && cc1541 -q -4 -f hello -w hello.prg -f sum -w sum.prg -f big -w big.prg -T SEQ -f notes"
                      " -w notes.seq " +
                      shellQuoted(at(name)) + " >/dev/null 2>&1"),
                0);
      return;
    }
    ASSERT_EQ(shell("cd " + shellQuoted(at("tools")) + " && cbmconvert -v0 " + flag + " " + shellQuoted(at(name)) +
                    " hello.prg sum.prg big.prg notes.seq >/dev/null 2>&1"),
              0);
  }

  // Goes the way a user would: list \C64, find the image there, open it. If the image is not
  // listed the test is marked failed, but the caller still gets a monitor, one that shows the host
  // directory.
  std::unique_ptr<Monitor> opened(const std::string& imageName) {
    auto monitor = std::make_unique<Monitor>();
    monitor->console.terminal = &terminal_;
    loadListingTables(*monitor);
    monitor->currentDirectory = "\\C64";
    listPlace(*monitor);
    for (const FileEntry& entry : monitor->table.entries)
      if (nameOf(entry) == imageName) {
        // Opening replaces the list this loop walks with the image's own files, so the function
        // has to return straight away and must not step to the next entry.
        EXPECT_TRUE(openImage(*monitor, entry));
        return monitor;
      }
    ADD_FAILURE() << imageName << " not listed";
    return monitor;
  }

  // The list's entry named so (from 1), or 0.
  static std::int32_t indexNamed(const Monitor& monitor, const std::string& name) {
    // The result counts from 1 to match view.currentIndex, so a caller that indexes table.entries
    // has to subtract 1 and rule out 0 first. The first match wins.
    for (std::size_t i = 0; i < monitor.table.entries.size(); ++i)
      if (nameOf(monitor.table.entries[i]) == name) return static_cast<std::int32_t>(i + 1);
    return 0;
  }

  // Puts the cursor on a file as if the user had moved there; the commands then act on that entry.
  // Line and index are set to the same number, which suits these short lists that start on the
  // first line.
  static void goTo(Monitor& monitor, const std::string& name) {
    monitor.view.currentIndex = indexNamed(monitor, name);
    ASSERT_NE(monitor.view.currentIndex, 0) << name;
    monitor.view.cursorLine = static_cast<std::int16_t>(monitor.view.currentIndex);
  }

  // cbmconvert's extraction of the image: "name.type" to bytes.
  std::map<std::string, std::string> cbmconvertFiles(const std::string& image) {
    const fs::path dir = at("opinion");
    // Emptied before each extraction, or files from an earlier call would be counted as part of
    // this image.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string flag = image.ends_with(".T64") ? "-t" : "-d";
    // EXPECT is used because ASSERT can't be used in a function that returns a value; after a
    // failed extraction the map holds whatever was written.
    EXPECT_EQ(shell("cd " + shellQuoted(dir) + " && cbmconvert -v0 -N " + flag + " " + shellQuoted(at("C64/" + image)) +
                    " >/dev/null 2>&1"),
              0);
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = readHostFile(e.path());
    return files;
  }

  // The suite's reader's view of the image, named as cbmconvert names its files.
  std::map<std::string, std::string> readerFiles(const std::string& image) {
    const std::string bytes = readHostFile(at("C64/" + image));
    const image::Listing listing = image::readImage(bytes, "");
    std::map<std::string, std::string> files;
    for (const image::Entry& entry : listing.entries) {
      if (entry.isSkipped()) continue;
      std::string name = entry.name + "." + std::string(image::driveTypeName(entry.typeByte));
      // The reader gives names such as SUM, cbmconvert gives sum.prg, so lower case makes the two
      // maps comparable. The cast matters because tolower is undefined for negative char values,
      // which PETSCII bytes above 0x7F can be.
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      files[name] = image::fileBytes(bytes, listing, entry);
    }
    return files;
  }

  // The image on disk has a BAM that agrees with its chains.
  void expectBamSound(const std::string& image) {
    const std::string bytes = readHostFile(at("C64/" + image));
    // The form has to be known before the check can run, so the optional is asserted before it is
    // read. Tapes have no BAM, and the tests do not call this for them.
    const auto form = image::write::formOf(bytes);
    ASSERT_TRUE(form.has_value());
    EXPECT_EQ(image::write::checkBam(bytes, *form).fault, image::write::BamFault::none) << image;
  }

  // Input is scripted through keys and the screen is read back from shown. Each monitor keeps a
  // pointer to this object, so it has to outlive them; as a fixture member it does, since the
  // monitors are local to the test bodies.
  console::HeadlessTerminal terminal_;
};

// The label becomes part of the test's name, and the flag is what makeDisk takes: a cbmconvert
// option, or "40" for the cc1541 image.
struct DiskCase {
  const char* label;
  const char* image;
  const char* flag;
};

class EveryDisk : public ImageEdit, public ::testing::WithParamInterface<DiskCase> {};

// One scratch, one rename and one type change are made in a row on the same open image, so each
// later change also works on what the earlier ones wrote. Then the file on disk is judged by two
// independent readers.
TEST_P(EveryDisk, ScratchRenameAndTypeReadBackByCbmconvert) {
  const DiskCase& c = GetParam();
  makeDisk(std::string("C64/") + c.image, c.flag);
  auto monitor = opened(c.image);
  const int freeBefore = monitor->image.listing.blocksFree;
  const auto& programs = c64Programs();

  goTo(*monitor, "SUM");
  // Saved before the scratch: the entry after SUM moves up into its place, so an unchanged index
  // now points at the next file.
  const std::int32_t cursor = monitor->view.currentIndex;
  deleteCurrent(*monitor);
  EXPECT_EQ(indexNamed(*monitor, "SUM"), 0);
  EXPECT_EQ(monitor->view.currentIndex, cursor);  // the cursor stays where it was
  // Scratching has to give back every sector of the chain. A sector carries 254 data bytes behind
  // its two-byte link, so a file of 3000 bytes, like NOTES, takes 12.
  EXPECT_EQ(monitor->image.listing.blocksFree, freeBefore + image::blocksFor(programs[1].size()));

  goTo(*monitor, "HELLO");
  renameInImage(*monitor, *currentEntry(*monitor), "greet me");
  goTo(*monitor, "NOTES");
  // 0x83 is the closed bit 0x80 plus type 3, USR. NOTES was a SEQ file, type 1, and its bytes have
  // to stay the same.
  retypeInImage(*monitor, *currentEntry(*monitor), 0x83);

  // cbmconvert reads no 40-track image: the suite's reader stands in there.
  const auto files = std::string(c.flag) == "40" ? readerFiles(c.image) : cbmconvertFiles(c.image);
  if (std::string(c.flag) != "40") {
    // Compared inside EXPECT_TRUE, so a mismatch does not print whole binary files.
    EXPECT_TRUE(files == readerFiles(c.image));
  }
  EXPECT_EQ(files.size(), 3u);
  EXPECT_EQ(files.count("sum.prg"), 0u);
  ASSERT_TRUE(files.contains("greet me.prg")) << files.begin()->first;
  EXPECT_EQ(files.at("greet me.prg"), programs[0]);
  ASSERT_TRUE(files.contains("big.prg"));
  EXPECT_EQ(files.at("big.prg"), programs[2]);
  ASSERT_TRUE(files.contains("notes.usr"));
  EXPECT_EQ(files.at("notes.usr"), orvex::test::noiseBytes(3000, 1));
  expectBamSound(c.image);

  // The suite's reader: the stored name is PETSCII upper case with shifted-space padding.
  const std::string bytes = readHostFile(at(std::string("C64/") + c.image));
  const image::Listing listing = image::readImage(bytes, "");
  // The flag is needed because the loop would pass without checking anything if no entry had the
  // new name.
  bool renamed = false;
  for (const image::Entry& entry : listing.entries)
    if (entry.name == "GREET ME") {
      renamed = true;
      // The name field starts 5 bytes into the directory slot, after the type byte at 2 and the
      // first track and sector at 3 and 4. Eight letters and eight 0xA0 bytes fill its 16 places.
      EXPECT_EQ(bytes.substr(entry.entryOffset + 5, 16), "GREET ME" + std::string(8, '\xA0'));
    }
  EXPECT_TRUE(renamed);
}

INSTANTIATE_TEST_SUITE_P(Disks, EveryDisk,
                         ::testing::Values(DiskCase{"D64", "GAMES.D64", "-D4"}, DiskCase{"D71", "GAMES.D71", "-D7"},
                                           DiskCase{"D81", "GAMES.D81", "-D8"},
                                           DiskCase{"D64_40_tracks", "GAMES.D64", "40"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ImageEdit, ScratchTaggedKeepsLockedFilesAndSaysSo) {
  makeDisk("C64/GAMES.D64", "-D4");
  // SUM locked, as a drive's lock leaves it.
  std::string bytes = readHostFile(at("C64/GAMES.D64"));
  const image::Listing before = image::readImage(bytes, "D64");
  // 0xC2 is closed (0x80) plus locked (0x40) plus PRG (2). The change is written before the image
  // is opened, because a change made afterwards would be refused as another program's.
  for (const image::Entry& entry : before.entries)
    if (entry.name == "SUM") bytes[entry.entryOffset + 2] = static_cast<char>(0xC2);
  writeHostFile(at("C64/GAMES.D64"), bytes);
  auto monitor = opened("GAMES.D64");
  // The locked file is tagged along with the others, so the command itself has to pass over it,
  // delete the other three and report a count of 1.
  for (FileEntry& entry : monitor->table.entries)
    if (entry.kind == EntryKind::file) entry.tag = 'X';
  terminal_.keys = {"CR"};
  deleteTagged(*monitor);
  EXPECT_TRUE(screenShows(terminal_.shown, std::string(text::kLockedKept) + "1"));
  // Two entries remain: the one that stands ahead of the files, and SUM.
  ASSERT_EQ(monitor->table.entries.size(), 2u);
  EXPECT_EQ(nameOf(monitor->table.entries[1]), "SUM");
  const auto files = cbmconvertFiles("GAMES.D64");
  EXPECT_EQ(files.size(), 1u);
  EXPECT_EQ(files.begin()->second, c64Programs()[1]);
  expectBamSound("GAMES.D64");

  // D on the locked file: a box, nothing written.
  const std::string kept = readHostFile(at("C64/GAMES.D64"));
  goTo(*monitor, "SUM");
  terminal_.keys = {"CR"};
  deleteCurrent(*monitor);
  EXPECT_TRUE(screenShows(terminal_.shown, text::kLockedEntry));
  EXPECT_TRUE(readHostFile(at("C64/GAMES.D64")) == kept);
  // The type steps keep the locked and closed bits.
  terminal_.keys = {"x", "CR"};
  changeFileType(*monitor);
  const image::Listing after = image::readImage(readHostFile(at("C64/GAMES.D64")), "D64");
  ASSERT_FALSE(after.entries.empty());
  bool found = false;
  for (const image::Entry& entry : after.entries)
    if (entry.name == "SUM") {
      found = true;
      EXPECT_EQ(entry.typeByte, 0xC3);
    }
  EXPECT_TRUE(found);
}

TEST_F(ImageEdit, RenameThroughTheDialogTakesTheTypedName) {
  makeDisk("C64/GAMES.D64", "-D4");
  auto monitor = opened("GAMES.D64");
  goTo(*monitor, "BIG");
  // What is typed becomes the whole name and is not added to the old one. Its case is folded too,
  // so the image holds BIG2 and cbmconvert calls it big2.prg.
  terminal_.keys = {"B", "i", "g", "2", "CR"};
  renameEntry(*monitor);
  EXPECT_NE(indexNamed(*monitor, "BIG2"), 0);
  const auto files = cbmconvertFiles("GAMES.D64");
  ASSERT_TRUE(files.contains("big2.prg"));
  EXPECT_EQ(files.at("big2.prg"), c64Programs()[2]);
}

TEST_F(ImageEdit, ANameAlreadyOnTheImageIsRefused) {
  makeDisk("C64/GAMES.D64", "-D4");
  const std::string before = readHostFile(at("C64/GAMES.D64"));
  auto monitor = opened("GAMES.D64");
  goTo(*monitor, "BIG");
  terminal_.keys = {"CR"};
  // The clash has to be found although the case differs, since "sum" would be stored as SUM. The
  // queued CR closes the box.
  renameInImage(*monitor, *currentEntry(*monitor), "sum");
  EXPECT_TRUE(screenShows(terminal_.shown, text::kNameTaken));
  EXPECT_TRUE(readHostFile(at("C64/GAMES.D64")) == before);
  // Its own name again is no clash.
  renameInImage(*monitor, *currentEntry(*monitor), "big");
  EXPECT_NE(indexNamed(*monitor, "BIG"), 0);
}

// Each change is checked against the image as the monitor last knew it. After its own write the
// monitor has to take the new contents as known, or the second of these three scratches would be
// refused as a change from outside.
TEST_F(ImageEdit, TheProgramsOwnRewriteIsTheImageTheNextChangeChecks) {
  makeDisk("C64/GAMES.D64", "-D4");
  auto monitor = opened("GAMES.D64");
  const fs::path path = at("C64/GAMES.D64");
  for (const char* name : {"HELLO", "SUM", "BIG"}) {
    goTo(*monitor, name);
    deleteCurrent(*monitor);
    EXPECT_EQ(indexNamed(*monitor, name), 0) << name;
  }
  EXPECT_FALSE(screenShows(terminal_.shown, text::kChangedOne));
  const auto files = cbmconvertFiles("GAMES.D64");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files.contains("notes.seq"));
  expectBamSound("GAMES.D64");
}

// Both ways a file can change under an open monitor: the same file with other bytes, or a
// different file under the same name.
struct OutsideCase {
  const char* label;
  bool replaced;  // another file put in its place (else rewritten in place)
};

class ChangedElsewhere : public ImageEdit, public ::testing::WithParamInterface<OutsideCase> {};

TEST_P(ChangedElsewhere, ShowsTheBoxWritesNothingAndListsTheImageAnew) {
  makeDisk("C64/GAMES.D64", "-D4");
  auto monitor = opened("GAMES.D64");
  const fs::path path = at("C64/GAMES.D64");
  // Another program scratches HELLO meanwhile.
  std::string other = readHostFile(path);
  const auto form = image::write::formOf(other);
  ASSERT_TRUE(form.has_value());
  // The library function edits only the string in memory; the branch below decides how those bytes
  // reach the disk.
  ASSERT_TRUE(image::write::scratchFile(other, *form, image::write::paddedName("HELLO")));
  if (GetParam().replaced) {
    writeHostFile(at("C64/NEW.TMP"), other);
    // Renaming over the old image puts a new file under its name in one step and leaves no NEW.TMP
    // behind to show up in the list.
    fs::rename(at("C64/NEW.TMP"), path);
  } else {
    writeHostFile(path, other);  // in place: the same file, other bytes
  }
  // The list is still the old one here, with HELLO in it, so the monitor can learn of the change
  // only when it comes to write.
  goTo(*monitor, "SUM");
  terminal_.keys = {"CR"};
  deleteCurrent(*monitor);
  EXPECT_TRUE(screenShows(terminal_.shown, std::string(text::kChangedOne) + "GAMES.D64"));
  EXPECT_TRUE(readHostFile(path) == other);
  EXPECT_EQ(indexNamed(*monitor, "HELLO"), 0);  // the list shows the image as it is now
  EXPECT_NE(indexNamed(*monitor, "SUM"), 0);
  // And the next change goes ahead on what is there now.
  goTo(*monitor, "SUM");
  deleteCurrent(*monitor);
  EXPECT_EQ(indexNamed(*monitor, "SUM"), 0);
  EXPECT_EQ(cbmconvertFiles("GAMES.D64").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Both, ChangedElsewhere,
                         ::testing::Values(OutsideCase{"InPlace", false}, OutsideCase{"Replaced", true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ImageEdit, ABamThatDisagreesRefusesEveryChange) {
  makeDisk("C64/GAMES.D64", "-D4");
  std::string bytes = readHostFile(at("C64/GAMES.D64"));
  // Track 19, where the first files lie, all free in the BAM: their sectors are used but free.
  const std::size_t bam = 357 * 256;
  // Each track has four bytes at 4 * track: a free count, then a bitmap. Here the count is 19 and
  // the bits 0xFF, 0xFF, 0x07 give 8 + 8 + 3 = 19, so the entry agrees with itself and only
  // following the file chains shows that it is wrong.
  bytes[bam + 4 * 19] = static_cast<char>(19);
  bytes[bam + 4 * 19 + 1] = static_cast<char>(0xFF);
  bytes[bam + 4 * 19 + 2] = static_cast<char>(0xFF);
  bytes[bam + 4 * 19 + 3] = static_cast<char>(0x07);
  writeHostFile(at("C64/GAMES.D64"), bytes);
  auto monitor = opened("GAMES.D64");
  goTo(*monitor, "HELLO");
  terminal_.keys = {"CR"};
  deleteCurrent(*monitor);
  EXPECT_TRUE(screenShows(terminal_.shown, text::kBamDisagrees));
  terminal_.keys = {"CR"};
  // A rename touches no sector of the BAM, yet it is refused as well. The comparison below covers
  // both attempts, so neither may have written a byte.
  renameInImage(*monitor, *currentEntry(*monitor), "x");
  EXPECT_TRUE(readHostFile(at("C64/GAMES.D64")) == bytes);
  EXPECT_NE(indexNamed(*monitor, "HELLO"), 0);
}

TEST_F(ImageEdit, ARelFileKeepsItsType) {
  makeDisk("C64/GAMES.D64", "-D4");
  std::string bytes = readHostFile(at("C64/GAMES.D64"));
  // 0x84 is closed plus type 4, REL. Only the type byte is changed, before the image is opened,
  // which is enough for the monitor to treat NOTES as a REL file.
  for (const image::Entry& entry : image::readImage(bytes, "D64").entries)
    if (entry.name == "NOTES") bytes[entry.entryOffset + 2] = static_cast<char>(0x84);
  writeHostFile(at("C64/GAMES.D64"), bytes);
  auto monitor = opened("GAMES.D64");
  goTo(*monitor, "NOTES");
  terminal_.keys = {"CR"};
  changeFileType(*monitor);
  EXPECT_TRUE(screenShows(terminal_.shown, text::kRelKeepsType));
  EXPECT_TRUE(readHostFile(at("C64/GAMES.D64")) == bytes);
}

TEST_F(ImageEdit, AReadOnlyImageFileRefusesBeforeAnyDialog) {
  makeDisk("C64/GAMES.D64", "-D4");
  // Taken away only after the image is made, and before it is opened. No keys are queued, as
  // allowance has to give its answer without asking anything.
  fs::permissions(at("C64/GAMES.D64"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  auto monitor = opened("GAMES.D64");
  // Entry 1 is the first file in the image; entry 0 is the line ahead of the files.
  for (const Action action : {Action::remove, Action::removeTagged, Action::rename, Action::fileType})
    EXPECT_EQ(allowance(*monitor, &monitor->table.entries[1], action), Allowance::readOnly);
}

TEST_F(ImageEdit, ATapeScratchesRenamesAndRetypes) {
  using orvex::test::tapeFile;
  const std::string one = orvex::test::noiseBytes(500, 3);
  const std::string two = orvex::test::noiseBytes(900, 4);
  const std::string three = orvex::test::noiseBytes(300, 5);
  writeHostFile(at("C64/GAMES.T64"), orvex::test::makeTape({"C64S tape file", 30, -1},
                                                           {tapeFile("ONE", 0x0801, one), tapeFile("TWO", 0x1000, two),
                                                            tapeFile("THREE", 0xC000, three)}));
  auto monitor = opened("GAMES.T64");
  // THREE is tagged before TWO is deleted, so the test can tell a tag that follows its file from
  // one that stays with a position in the list.
  monitor->table.entries[static_cast<std::size_t>(indexNamed(*monitor, "THREE") - 1)].tag = 'X';
  goTo(*monitor, "TWO");
  deleteCurrent(*monitor);
  // THREE's slot moved up; its tag went with it.
  EXPECT_EQ(monitor->table.entries[static_cast<std::size_t>(indexNamed(*monitor, "THREE") - 1)].tag, 'X');
  EXPECT_EQ(monitor->table.entries[static_cast<std::size_t>(indexNamed(*monitor, "ONE") - 1)].tag, ' ');
  goTo(*monitor, "ONE");
  renameInImage(*monitor, *currentEntry(*monitor), "first");
  goTo(*monitor, "THREE");
  // 0x81 is closed plus type 1, SEQ, so cbmconvert should name the file three.seq.
  retypeInImage(*monitor, *currentEntry(*monitor), 0x81);
  const image::Listing listing = image::readTape(readHostFile(at("C64/GAMES.T64")));
  ASSERT_EQ(listing.entries.size(), 2u);
  EXPECT_EQ(listing.entries[0].name, "FIRST");
  EXPECT_EQ(listing.entries[1].name, "THREE");
  EXPECT_EQ(listing.entries[1].typeByte, 0x81);
  const std::string bytes = readHostFile(at("C64/GAMES.T64"));
  // A tape keeps the load address in its directory and not with the data. It comes back as two
  // bytes in front, low byte first: 0x0801 gives 01 08, and 0xC000 gives 00 C0 below. The explicit
  // length of 2 is needed there, as a zero byte would otherwise end the string.
  EXPECT_EQ(image::fileBytes(bytes, listing, listing.entries[0]), std::string("\x01\x08", 2) + one);
  EXPECT_EQ(image::fileBytes(bytes, listing, listing.entries[1]), std::string("\x00\xC0", 2) + three);
  const auto files = cbmconvertFiles("GAMES.T64");
  ASSERT_TRUE(files.contains("first.prg"));
  EXPECT_EQ(files.at("first.prg"), std::string("\x01\x08", 2) + one);
  ASSERT_TRUE(files.contains("three.seq")) << files.size() << " " << files.begin()->first;
  EXPECT_EQ(files.count("two.prg"), 0u);
}

// ------------------------------------------- C in a host directory ---

class IntoImage : public ImageEdit {
 protected:
  // Lists the host directory afresh and opens no image, so each call starts without tags and shows
  // the files now on disk.
  std::unique_ptr<Monitor> hostList() {
    auto monitor = std::make_unique<Monitor>();
    monitor->console.terminal = &terminal_;
    loadListingTables(*monitor);
    monitor->currentDirectory = "\\C64";
    listPlace(*monitor);
    return monitor;
  }
  static void tag(Monitor& monitor, const std::string& name) {
    // Asserted before the subtraction: with index 0 the cast would turn -1 into a huge subscript.
    ASSERT_NE(indexNamed(monitor, name), 0) << name;
    monitor.table.entries[static_cast<std::size_t>(indexNamed(monitor, name) - 1)].tag = 'X';
  }
  void typeName(const std::string& name) {
    // Keys left over from an earlier step would be typed into the name, so the queue is cleared
    // first. "NEW.D64" becomes seven keys and two CRs; call this right before the command that
    // asks for the name.
    terminal_.keys.clear();
    for (const char c : name) terminal_.keys.emplace_back(1, c);
    terminal_.keys.emplace_back("CR");
    terminal_.keys.emplace_back("CR");  // closes the box that follows
  }
};

TEST_F(IntoImage, TaggedContainersGoIntoANewImageOfTheKindTheNameGives) {
  const std::string one = orvex::test::noiseBytes(700, 8);
  const std::string two = orvex::test::noiseBytes(5000, 9);
  writeHostFile(at("C64/ONE.OVX"), orvex::test::containerBytes("game one", 0x82, 700, one));
  writeHostFile(at("C64/TWO.OVX"), orvex::test::containerBytes("Notes", 0x81, 5000, two));
  // One pair of containers goes into three kinds of image, and only the extension typed tells the
  // monitor which to make. Files are tagged by the name inside the container, "game one", not by
  // the host name ONE.OVX.
  for (const char* image : {"NEW.D64", "NEW.D81", "NEW.T64"}) {
    auto monitor = hostList();
    tag(*monitor, "game one");
    tag(*monitor, "Notes");
    typeName(image);
    copyOut(*monitor);
    EXPECT_TRUE(screenShows(terminal_.shown, std::string("2") + std::string(text::kWrittenInto))) << image;
    EXPECT_NE(indexNamed(*monitor, image), 0) << image;  // the list shows the new image
    const auto files = cbmconvertFiles(image);
    ASSERT_EQ(files.size(), 2u) << image;
    ASSERT_TRUE(files.contains("game one.prg")) << image;
    // The load address from the container's header becomes the first two bytes of the stored file,
    // so 700 data bytes come back as 702. The SEQ file below gets them as well.
    EXPECT_TRUE(files.at("game one.prg") == std::string("\x01\x08", 2) + one);
    ASSERT_TRUE(files.contains("notes.seq")) << image;
    EXPECT_TRUE(files.at("notes.seq") == std::string("\x01\x08", 2) + two);
    if (!std::string(image).ends_with("T64")) expectBamSound(image);
  }
}

// The header's data length says where a container's data end: bytes a
// transfer appended after them are not the file's.
TEST_F(IntoImage, AContainerGivesItsStatedDataAndNoTrailingBytes) {
  const std::string data = orvex::test::noiseBytes(300, 4);
  // The header states 300 bytes but 500 follow it. The file on the image has to be 302 bytes long:
  // the load address and the stated data.
  writeHostFile(at("C64/PADDED.OVX"),
                orvex::test::containerBytes("padded", 0x82, 300, data) + std::string(200, '\x1A'));
  auto monitor = hostList();
  tag(*monitor, "padded");
  typeName("PADDED.D64");
  copyOut(*monitor);
  const auto files = cbmconvertFiles("PADDED.D64");
  ASSERT_TRUE(files.contains("padded.prg"));
  EXPECT_TRUE(files.at("padded.prg") == std::string("\x01\x08", 2) + data) << files.at("padded.prg").size();
}

// The copy is all or nothing: "fine" could go in by itself, but the other two are refused, so
// nothing is written and the image stays the same to the byte.
TEST_F(IntoImage, AnyRefusalLeavesTheImageAsItWas) {
  makeDisk("C64/GAMES.D64", "-D4");
  const std::string before = readHostFile(at("C64/GAMES.D64"));
  writeHostFile(at("C64/REL.OVX"), orvex::test::containerBytes("records", 0x84, 300, std::string(300, 'r')));
  writeHostFile(at("C64/HELLO.OVX"), orvex::test::containerBytes("hello", 0x82, 10, std::string(10, 'h')));
  writeHostFile(at("C64/FINE.OVX"), orvex::test::containerBytes("fine", 0x82, 10, std::string(10, 'f')));
  auto monitor = hostList();
  tag(*monitor, "records");
  tag(*monitor, "hello");  // HELLO is on the image already
  tag(*monitor, "fine");
  typeName("GAMES.D64");
  copyOut(*monitor);
  // The count covers both refused files, and each gets its own line with the host name and the
  // reason.
  EXPECT_TRUE(screenShows(terminal_.shown, std::string("2") + std::string(text::kRefusedCount)));
  EXPECT_TRUE(screenShows(terminal_.shown, std::string("REL.OVX") + std::string(text::kRelRefused)));
  EXPECT_TRUE(screenShows(terminal_.shown, std::string("HELLO.OVX") + std::string(text::kNameOnImage)));
  EXPECT_TRUE(readHostFile(at("C64/GAMES.D64")) == before);
  // No image of a kind the name does not give is made up either.
  monitor = hostList();
  tag(*monitor, "fine");
  typeName("FINE.DSK");
  copyOut(*monitor);
  EXPECT_TRUE(screenShows(terminal_.shown, text::kNoImageKind));
  EXPECT_FALSE(fs::exists(at("C64/FINE.DSK")));
  // The one that fits goes into the existing image beside the files there.
  monitor = hostList();
  tag(*monitor, "fine");
  typeName("GAMES.D64");
  copyOut(*monitor);
  const auto files = cbmconvertFiles("GAMES.D64");
  // The four files made by makeDisk and the new one. The BAM check afterwards shows that the added
  // chain was also marked as used.
  EXPECT_EQ(files.size(), 5u);
  ASSERT_TRUE(files.contains("fine.prg"));
  EXPECT_TRUE(files.at("fine.prg") == std::string("\x01\x08", 2) + std::string(10, 'f'));
  expectBamSound("GAMES.D64");
}

}  // namespace
