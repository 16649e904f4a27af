// The monitor's places headless: a host directory and the images in it fill
// the same table; opening an image lists its files, reads their bytes, and
// allows the changes a writable image takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/basic_text.h"
#include "common/container.h"
#include "common/image_words.h"
#include "diskmon/c64_names.h"
#include "diskmon/commands.h"
#include "diskmon/filetable.h"
#include "diskmon/monitor.h"
#include "diskmon/place.h"
#include "diskmon/state.h"
#include "diskmon/texts.h"
#include "diskmon/viewer.h"
#include "platform/screen/console_testing.h"
#include "tests/golden_screen.h"
#include "tests/images_tools.h"
#include "tests/scratch_drive.h"

namespace {

namespace fs = std::filesystem;
using namespace diskmon;
using orvex::test::c64Programs;
using orvex::test::shell;
using orvex::test::shellQuoted;

// A BASIC program made from its text by the converter's reading of it: a
// code in quotes, a REM with graphics, and a line longer than the screen.
const std::string& demoProgram() {
  // The lambda runs once, on the first call, and later callers get a reference to the same string,
  // which lives until the process ends. The tests can therefore call this as often as they like
  // and always compare the same bytes.
  static const std::string program = [] {
    const basic::TextProgram made = basic::textToProgram(
        "10 print \"{clr}hello\"\n"
        "20 for i=1 to 10:print i;:next\n"
        "30 rem {rvs on}graphics{cbm-a}{shift-a}{pound}\n"
        "40 poke 53280,0:poke 53281,0:print \"a line of text that runs past the eighty columns of the "
        "screen\";:goto 10\n",
        0x0801);
    // The bytes begin with the two-byte load address, low byte first: 01 08 for $0801. Tests that
    // need the program text alone, such as those building a container, take substr(2) and size() -
    // 2.
    return std::string(made.bytes.begin(), made.bytes.end());
  }();
  return program;
}

std::string nameOf(const FileEntry& entry) {
  std::string name(entry.name.begin(), entry.name.end());
  // Name fields have a fixed width and are padded with blanks. For a field of blanks alone
  // find_last_not_of gives npos, npos + 1 wraps to 0, and the whole string is erased, so the
  // result is empty rather than an error.
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

class Places : public orvex::test::ScratchDrive {
 protected:
  // C64 is the directory the tests list. The inputs for cc1541 go into tools, outside it, so that
  // they add no rows to the listings whose sizes and positions the tests check.
  Places() : ScratchDrive({.prefix = "diskmon-images", .directories = {"C64", "tools"}}) {}

  fs::path at(const std::string& name) const { return root_ / name; }

  // A D64 written by cc1541 holding the three cc65 programs and a SEQ file.
  void makeD64(const std::string& name) {
    // The order of the -f and -w pairs is the order of the directory entries, and the tests below
    // rely on it: HELLO, SUM, BIG, NOTES. The lower-case names given here come back in capitals in
    // the monitor.
    const auto& programs = c64Programs();
    orvex::test::writeHostFile(at("tools/hello.prg"), programs[0]);
    orvex::test::writeHostFile(at("tools/sum.prg"), programs[1]);
    orvex::test::writeHostFile(at("tools/big.prg"), programs[2]);
    orvex::test::writeHostFile(at("tools/notes.seq"), orvex::test::noiseBytes(3000, 1));
    // The cd lets -w name its inputs without a path, while the image itself is given by its full
    // place under root_. Both paths are quoted for the shell.
    const std::string command = "cd " + shellQuoted(at("tools")) +
                                " && cc1541 -q -n 'games disk' -i 'ab' -f hello -w hello.prg -f sum -w sum.prg"
                                " -f big -w big.prg -T SEQ -f notes -w notes.seq " +
                                shellQuoted(at(name)) + " >/dev/null 2>&1";
    // ASSERT_EQ returns from the function on failure, which is why this helper returns void. A
    // missing cc1541 shows up here as a nonzero status.
    ASSERT_EQ(shell(command), 0);
  }

  // Does by hand the part of the program's start that a listing needs: terminal, tables,
  // directory, then the listing itself. No key is read, so tests can call openImage, tagAll or
  // allowance directly on the result.
  std::unique_ptr<Monitor> listed(const std::string& directory) {
    auto monitor = std::make_unique<Monitor>();
    monitor->console.terminal = &terminal_;
    loadListingTables(*monitor);
    monitor->currentDirectory = directory;
    listPlace(*monitor);
    return monitor;
  }

  // Monitors keep a bare pointer to this terminal. As a fixture member it outlives the monitors
  // that the test bodies hold in local variables.
  console::HeadlessTerminal terminal_;
};

// The names are chosen against the alphabet: AGAMES.D64 would come before ZGAME and SUB if the
// kind of entry did not count. The four rows are "..", the directory, the container and, last, the
// image.
TEST_F(Places, HostDirectoryListsImagesAfterContainersAndDirectories) {
  makeD64("C64/AGAMES.D64");
  orvex::test::writeHostFile(at("C64/ZGAME.OVX"), orvex::test::containerBytes("ZGAME", 0x82, 2, "ab"));
  fs::create_directory(at("C64/SUB"));
  auto monitor = listed("\\C64");
  const auto& entries = monitor->table.entries;
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries.back().kind, EntryKind::image);
  EXPECT_EQ(nameOf(entries.back()), "AGAMES.D64");
  EXPECT_EQ(entries.back().format, "D64");
  EXPECT_EQ(entries.back().tag, ' ');
  const auto& programs = c64Programs();
  // The image's block count is the sum over its files, each rounded up on its own. The 3000 bytes
  // of NOTES, for example, take 12 blocks of 254 bytes, the last one partly filled. Rounding the
  // total size once could give a smaller number.
  const int expected = image::blocksFor(programs[0].size()) + image::blocksFor(programs[1].size()) +
                       image::blocksFor(programs[2].size()) + image::blocksFor(3000);
  EXPECT_EQ(entries.back().blocks, expected);
  // The two refusals differ: deleting an image from outside answers openImage, renaming it answers
  // nothing. Callers can tell one case from the other.
  EXPECT_EQ(allowance(*monitor, &entries.back(), Action::remove), Allowance::openImage);
  EXPECT_EQ(allowance(*monitor, &entries.back(), Action::rename), Allowance::nothing);
  // Written as i + 1 < size() because size() - 1 would wrap to a huge number for an empty table.
  for (std::size_t i = 0; i + 1 < entries.size(); ++i) EXPECT_NE(entries[i].kind, EntryKind::image);
  // Tag all leaves the image untagged, so that delete tagged never reaches it.
  tagAll(*monitor);
  EXPECT_EQ(monitor->table.entries.back().tag, ' ');
  for (const FileEntry& entry : monitor->table.entries) {
    // A container is listed under the name in its header, so this looks for ZGAME and not for
    // ZGAME.OVX.
    if (nameOf(entry) == "ZGAME") {
      EXPECT_EQ(entry.tag, 'X');
    }
  }
}

// Follows one image from the host listing through openImage, the table of its files, their bytes
// and permissions, and back out with leaveImage.
TEST_F(Places, AnOpenD64ListsItsFilesAndGivesTheirBytes) {
  makeD64("C64/GAMES.D64");
  auto monitor = listed("\\C64");
  ASSERT_EQ(monitor->table.entries.size(), 2u);  // ".." and the image
  ASSERT_TRUE(openImage(*monitor, monitor->table.entries[1]));
  EXPECT_EQ(currentPlace(*monitor), PlaceKind::image);
  EXPECT_EQ(placePath(*monitor), "\\C64\\GAMES.D64");
  // This reference is to the monitor's own vector, which openImage has just refilled. It is taken
  // after the opening, and the checks after leaveImage go through the monitor again.
  const auto& entries = monitor->table.entries;
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(nameOf(entries[0]), "..");
  EXPECT_EQ(entries[0].kind, EntryKind::directory);
  const std::vector<std::string> names = {"HELLO", "SUM", "BIG", "NOTES"};
  const auto& programs = c64Programs();
  // Row 0 is "..", so file i is row i + 1. The first three files are closed PRGs, flags 0x82 (0x80
  // closed, type 2); NOTES is a closed SEQ, 0x81, and is checked after the loop.
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(nameOf(entries[i + 1]), names[i]);
    EXPECT_EQ(entries[i + 1].place, PlaceKind::image);
    if (i < 3) {
      EXPECT_EQ(entries[i + 1].flags, 0x82);
      // The whole host file must come back, load address included, because on a disk those two
      // bytes are simply the first two of the file's data.
      EXPECT_EQ(entryBytes(*monitor, entries[i + 1]), programs[i]);
    }
  }
  EXPECT_EQ(entries[4].flags, 0x81);
  EXPECT_EQ(entryBytes(*monitor, entries[4]), orvex::test::noiseBytes(3000, 1));
  for (const Action action : {Action::remove, Action::removeTagged, Action::rename, Action::fileType})
    EXPECT_EQ(allowance(*monitor, &entries[1], action), Allowance::allowed);
  EXPECT_EQ(allowance(*monitor, &entries[1], Action::view), Allowance::allowed);
  // Twenty characters reach just into the disk ID: a quote, the name padded to 16, a quote, a
  // blank and the first letter of the ID.
  EXPECT_EQ(placeNote(*monitor).substr(0, 20), "\"GAMES DISK      \" A");

  // Moves the cursor off its row first, so that the check below proves that leaving puts it back
  // on the image. currentIndex counts from 1: the image is entries[1] and therefore index 2.
  monitor->view.currentIndex = 3;
  leaveImage(*monitor);
  EXPECT_EQ(currentPlace(*monitor), PlaceKind::hostDirectory);
  EXPECT_EQ(monitor->view.currentIndex, 2);
  EXPECT_EQ(nameOf(monitor->table.entries[1]), "GAMES.D64");
}

// COLLECT.BIN holds a tape although its extension says nothing of the kind, so the format T64
// found below can come only from the bytes.
TEST_F(Places, TapesAndPc64FilesAreListedByContent) {
  const auto& programs = c64Programs();
  using orvex::test::tapeFile;
  // Tape entries keep the load address in the directory record, so the programs go in without
  // their first two bytes. SNAP is given type 3, which makes it a snapshot rather than a program.
  const std::string tape =
      orvex::test::makeTape({}, {tapeFile("FIRST", 0x0801, programs[0].substr(2)), tapeFile("SNAP", 0x0801, "xx", 3),
                                 tapeFile("SECOND", 0x0801, programs[1].substr(2))});
  orvex::test::writeHostFile(at("C64/COLLECT.BIN"), tape);
  std::string pc64(image::kPc64Signature);
  // After the signature come 17 bytes of name, padded with zeros, and one more zero byte. The name
  // is 12 characters long, 7 + 1 + 4, hence 17 - 12 zeros; the ASSERT below checks the total
  // against kPc64HeaderSize.
  pc64 += std::string("SHIFTED\xC1NAME", 12) + std::string(17 - 12, '\0') + '\0' + programs[0];
  ASSERT_EQ(pc64.size(), image::kPc64HeaderSize + programs[0].size());
  orvex::test::writeHostFile(at("C64/ONE.P00"), pc64);
  auto monitor = listed("\\C64");
  const auto& entries = monitor->table.entries;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].kind, EntryKind::file);
  EXPECT_EQ(nameOf(entries[1]), std::string("SHIFTED\x06NAME"));  // a shifted A is a spade
  EXPECT_EQ(entries[1].flags, 0x82);
  // The header is gone from the bytes, and what is left is the PRG file with its load address.
  EXPECT_EQ(entryBytes(*monitor, entries[1]), programs[0]);
  // The image comes after the PC64 file although COLLECT sorts before ONE: kind goes before name
  // here too.
  EXPECT_EQ(entries[2].format, "T64");

  ASSERT_TRUE(openImage(*monitor, entries[2]));
  ASSERT_EQ(monitor->table.entries.size(), 3u);  // "..", FIRST, SECOND: the snapshot is left out
  EXPECT_EQ(nameOf(monitor->table.entries[2]), "SECOND");
  // The tape data were stored without a load address, so equality with the full program shows that
  // the address from the tape's directory is put back in front.
  EXPECT_EQ(entryBytes(*monitor, monitor->table.entries[2]), programs[1]);
  EXPECT_EQ(placePath(*monitor), "\\C64\\COLLECT.BIN");
}

TEST_F(Places, HostContainersGiveTheirDataWithTheLoadAddress) {
  orvex::test::writeHostFile(at("C64/GAME.OVX"), orvex::test::containerBytes("GAME", 0x82, 3, "abc", 0x1000));
  auto monitor = listed("\\C64");
  ASSERT_EQ(monitor->table.entries.size(), 2u);
  // The load address $1000 goes in front, low byte first. The literal is split because \x10abc
  // would be read as one long hex escape, and the length 5 is given because the first byte is
  // zero.
  EXPECT_EQ(entryBytes(*monitor, monitor->table.entries[1]), std::string("\x00\x10"
                                                                         "abc",
                                                                         5));
  EXPECT_EQ(allowance(*monitor, &monitor->table.entries[1], Action::remove), Allowance::allowed);
}

// Damage found by the reader is named in the words of the whole suite; the
// files read before it are listed.
TEST_F(Places, ADamagedImageOpensWithWhatCouldBeRead) {
  // Two kinds of damage are made from one image: LOOP keeps all its sectors but has a directory
  // that links to itself, while SHORT ends before the directory begins.
  makeD64("C64/LOOP.D64");
  std::string bytes = orvex::test::readHostFile(at("C64/LOOP.D64"));
  // The first directory sector (track 18, sector 1) links to itself.
  const std::size_t directorySector = 357 * 256 + 256;
  // The first two bytes of a sector give the track and sector of the next one. The entries behind
  // them are left alone, so the four files can still be listed.
  bytes[directorySector] = 18;
  bytes[directorySector + 1] = 1;
  orvex::test::writeHostFile(at("C64/LOOP.D64"), bytes);
  // The cut falls 100 bytes into track 18, sector 0. Sector 1 is missing altogether, so only ".."
  // can be listed for this image.
  orvex::test::writeHostFile(at("C64/SHORT.D64"), bytes.substr(0, 357 * 256 + 100));
  auto monitor = listed("\\C64");
  ASSERT_EQ(monitor->table.entries.size(), 3u);
  ASSERT_TRUE(openImage(*monitor, monitor->table.entries[1]));
  EXPECT_EQ(monitor->table.entries.size(), 5u);
  // The first check ties the note to the shared wording. The second makes sure the wording is the
  // one for a loop, since the first would hold for whatever damage the reader had named.
  EXPECT_EQ(placeNote(*monitor), image::words::directoryProblemText(monitor->image.listing));
  EXPECT_NE(placeNote(*monitor).find(image::words::kDirectoryLoops), std::string::npos) << placeNote(*monitor);
  // The table must show the host directory again, or entries[2] below would be a file inside
  // LOOP.D64 rather than SHORT.D64.
  leaveImage(*monitor);
  ASSERT_TRUE(openImage(*monitor, monitor->table.entries[2]));
  EXPECT_EQ(monitor->table.entries.size(), 1u);
  EXPECT_NE(placeNote(*monitor).find("the image ends before"), std::string::npos) << placeNote(*monitor);
}

// The whole program on fixed files: the screens inside an image and in the viewer.
class ImageScreens : public Places {
 protected:
  // HELLO loads at `load` (low byte first): at $0801 it lists as BASIC.
  void makeFixedD64(std::string_view load = "\x01\x08") {
    // The contents are computed here instead of taken from cc65, so that the golden screens do not
    // change with the compiler. With the address the file has 302 bytes, which is 2 blocks of 254.
    // The cast keeps the low byte: i = 36 gives 255, i = 37 gives 262 and so 6.
    std::string program(load);
    for (int i = 0; i < 300; ++i) program += static_cast<char>(i * 7 + 3);
    orvex::test::writeHostFile(at("tools/hello.prg"), program);
    orvex::test::writeHostFile(at("tools/notes.seq"), orvex::test::noiseBytes(3000, 1));
    const std::string command = "cd " + shellQuoted(at("tools")) +
                                " && cc1541 -q -n 'games disk' -i 'ab' -f hello -w hello.prg -T SEQ -f notes"
                                " -w notes.seq " +
                                shellQuoted(at("C64/GAMES.D64")) + " >/dev/null 2>&1";
    ASSERT_EQ(shell(command), 0);
  }
  // Runs the program from its start on the given keys. When they are used up the terminal throws
  // KeysExhausted, which is the expected end here; the monitor and terminal_.shown then hold the
  // state after the last key. A ProgramExit is not caught, so a program that ends by itself fails
  // the test.
  void runKeys(Monitor& monitor, std::vector<std::string> keys) {
    monitor.console.terminal = &terminal_;
    terminal_.keys.assign(keys.begin(), keys.end());
    try {
      runMonitor(monitor);
    } catch (const console::KeysExhausted&) {
    }
  }
};

TEST_F(ImageScreens, InsideAnImageTheRowBelowTheKeysNamesTheDisk) {
  makeFixedD64();
  Monitor monitor;
  // The program starts in C64 with the cursor on "..", so one Down reaches the image and Enter
  // opens it. The length 2 is needed because the key text begins with a zero byte.
  runKeys(monitor, {std::string("\0P", 2), "\r"});
  EXPECT_EQ(currentPlace(monitor), PlaceKind::image);
  orvex::test::expectGoldenScreen(terminal_.shown, "image_d64");
}

TEST_F(ImageScreens, TheViewerShowsAMachineCodeProgramAsAHexDump) {
  // The address is $C000, stored low byte first. Its zero byte would end a plain literal at once,
  // so the view is given its length.
  makeFixedD64(std::string_view("\x00\xC0", 2));
  Monitor monitor;
  runKeys(monitor, {std::string("\0P", 2), "\r", std::string("\0P", 2), "V"});
  orvex::test::expectGoldenScreen(terminal_.shown, "view_machine_code");
}

TEST_F(ImageScreens, TheViewerShowsABasicProgramAsItsListing) {
  // A container holds the load address in its header, so the data are passed without their first
  // two bytes and the length is 2 less than the program's.
  orvex::test::writeHostFile(at("C64/DEMO.OVX"), orvex::test::containerBytes("DEMO", 0x82, demoProgram().size() - 2,
                                                                             demoProgram().substr(2), 0x0801));
  Monitor monitor;
  runKeys(monitor, {std::string("\0P", 2), "V"});
  orvex::test::expectGoldenScreen(terminal_.shown, "view_basic");
}

// The same program in a container, a PC64 file and a D64 shows the same rows.
TEST_F(ImageScreens, TheListingIsTheSameInAContainerAPc64FileAndAnImage) {
  // The host listing is "..", A.OVX, B.P00, GAMES.D64, so one, two and three Downs reach the three
  // copies. Inside the image one more Down passes its "..".
  orvex::test::writeHostFile(at("tools/demo.prg"), demoProgram());
  ASSERT_EQ(shell("cd " + shellQuoted(at("tools")) + " && cc1541 -q -f demo -w demo.prg " +
                  shellQuoted(at("C64/GAMES.D64")) + " >/dev/null 2>&1"),
            0);
  orvex::test::writeHostFile(at("C64/A.OVX"), orvex::test::containerBytes("DEMO", 0x82, demoProgram().size() - 2,
                                                                          demoProgram().substr(2), 0x0801));
  std::string pc64(image::kPc64Signature);
  // Four letters and 13 zeros fill the 17 bytes of the name field; the zero after them ends the
  // header.
  pc64 += std::string("DEMO") + std::string(13, '\0') + '\0' + demoProgram();
  orvex::test::writeHostFile(at("C64/B.P00"), pc64);
  const std::string down("\0P", 2);
  // Each run gets a fresh monitor, so neither cursor nor open place carries over. Only rows 2 to
  // 24 are collected for the comparison.
  const auto rowsAfter = [&](std::vector<std::string> keys) {
    Monitor monitor;
    runKeys(monitor, std::move(keys));
    std::string rows;
    for (int row = 2; row <= 24; ++row) rows += console::rowText(terminal_.shown, row) + "\n";
    return rows;
  };
  const std::string container = rowsAfter({down, "V"});
  // Makes sure that the reference is a BASIC listing. Three equal hex dumps would satisfy the two
  // comparisons below just as well.
  EXPECT_EQ(container.substr(0, 24), "10 PRINT \"{CLR}HELLO\"   ") << container;
  EXPECT_EQ(rowsAfter({down, down, "V"}), container);
  EXPECT_EQ(rowsAfter({down, down, down, "\r", down, "V"}), container);
}

TEST_F(ImageScreens, TheViewerShowsASeqFileFromItsFirstByteAtItsEnd) {
  makeFixedD64();
  Monitor monitor;
  // Down and Enter open the image, two Downs reach NOTES behind ".." and HELLO, V opens the
  // viewer, and the last key is End.
  runKeys(monitor,
          {std::string("\0P", 2), "\r", std::string("\0P", 2), std::string("\0P", 2), "V", std::string("\0O", 2)});
  orvex::test::expectGoldenScreen(terminal_.shown, "view_seq_end");
}

TEST_F(ImageScreens, EscapeLeavesTheViewerWithTheCursorWhereItWas) {
  makeFixedD64();
  Monitor monitor;
  // Page Down and End move the text inside the viewer before Escape. The list's own cursor must
  // not follow them: it stays on index 3, NOTES.
  runKeys(monitor, {std::string("\0P", 2), "\r", std::string("\0P", 2), std::string("\0P", 2), "V",
                    std::string("\0Q", 2), std::string("\0O", 2), "\x1b"});
  EXPECT_EQ(monitor.view.currentIndex, 3);
  // The image's key menu is back on row 23, which shows that the list of the image was redrawn and
  // not the host directory's. The end column is inclusive, hence the - 1.
  EXPECT_EQ(console::rowText(terminal_.shown, 23, 2, 2 + text::kMenuImage.size() - 1), text::kMenuImage);
}

// "E" on a file of an image and on a PC64 file writes the listing "E" writes
// for a container holding the same program, beside the image.
TEST_F(ImageScreens, ExportInsideAnImageMatchesTheContainersListing) {
  // The smallest useful program, 10 PRINT "HI": load address $0801, link to $080C, line number 10,
  // the PRINT token 99, a blank, the quoted text, a zero ending the line, and two zeros ending the
  // program. The link checks out: $0801 plus 2 + 2 + 7 bytes is $080C.
  const std::string program("\x01\x08\x0c\x08\x0a\x00\x99\x20\x22\x48\x49\x22\x00\x00\x00", 15);
  orvex::test::writeHostFile(at("tools/hi.prg"), program);
  ASSERT_EQ(shell("cd " + shellQuoted(at("tools")) + " && cc1541 -q -f hi -w hi.prg " +
                  shellQuoted(at("C64/GAMES.D64")) + " >/dev/null 2>&1"),
            0);
  orvex::test::writeHostFile(at("C64/A.OVX"), orvex::test::containerBytes("HI", 0x82, 13, program.substr(2), 0x0801));
  std::string pc64(image::kPc64Signature);
  pc64 += std::string("HI") + std::string(15, '\0') + '\0' + program;
  orvex::test::writeHostFile(at("C64/B.P00"), pc64);
  // The name prompt reads one key at a time, so the name becomes one key text per character and a
  // final Enter.
  const auto typed = [](std::string_view name) {
    std::vector<std::string> keys;
    for (const char c : name) keys.emplace_back(1, c);
    keys.emplace_back("\r");
    return keys;
  };
  const std::string down("\0P", 2);
  // Appends the typed name to the keys that lead to the entry. The listings written by earlier
  // runs are plain PC files, which the monitor does not list, so the number of Downs stays right
  // from run to run.
  const auto runWith = [&](std::vector<std::string> keys, std::string_view name) {
    for (const std::string& key : typed(name)) keys.push_back(key);
    Monitor monitor;
    runKeys(monitor, keys);
  };
  runWith({down, "E"}, "REF.BAS");                         // the container
  runWith({down, down, "E"}, "PC.BAS");                    // the PC64 file
  // IN.BAS is looked for in C64 below: an export from inside an image goes to the host directory
  // that holds the image.
  runWith({down, down, down, "\r", down, "E"}, "IN.BAS");  // inside the image
  const std::string reference = orvex::test::readHostFile(at("C64/REF.BAS"));
  // Without this check three empty results would count as equal.
  EXPECT_NE(reference.find("PRINT"), std::string::npos) << reference;
  EXPECT_EQ(orvex::test::readHostFile(at("C64/PC.BAS")), reference);
  EXPECT_EQ(orvex::test::readHostFile(at("C64/IN.BAS")), reference);
}

TEST_F(ImageScreens, DetailsOfAnEntryInsideAnImage) {
  makeFixedD64();
  Monitor monitor;
  runKeys(monitor, {std::string("\0P", 2), "\r", std::string("\0P", 2), "N"});
  std::string screen;
  // Only the rows of the details window are searched, so that the same words elsewhere on the
  // screen cannot satisfy a check.
  for (int row = 9; row <= 20; ++row) screen += console::rowText(terminal_.shown, row) + "\n";
  // cc1541 chooses where a file starts, so the expected track and sector are taken from the
  // reader's own entry for this row instead of being fixed numbers.
  const image::Entry* entry = imageEntry(monitor, monitor.table.entries[1]);
  ASSERT_NE(entry, nullptr);
  EXPECT_NE(screen.find(std::string(text::kFirstSector) + std::to_string(entry->firstTrack) + "/" +
                        std::to_string(entry->firstSector)),
            std::string::npos)
      << screen;
  // The file of makeFixedD64 has 302 bytes, one full block of 254 and 48 bytes in a second.
  EXPECT_NE(screen.find(std::string(text::kBlocks) + "2"), std::string::npos) << screen;
  EXPECT_NE(screen.find(std::string(text::kLoadAddress) + "0801"), std::string::npos) << screen;
  EXPECT_NE(screen.find(std::string(text::kClosed) + std::string(text::kYes)), std::string::npos) << screen;
  EXPECT_NE(screen.find(std::string(text::kLocked) + std::string(text::kNo)), std::string::npos) << screen;
}

// A SEQ file's first two bytes are data, not an address it loads at.
TEST_F(ImageScreens, DetailsOfASeqFileNameNoLoadAddress) {
  makeFixedD64();
  Monitor monitor;
  const std::string down("\0P", 2);
  // In the image the first Down reaches HELLO and the second NOTES, the SEQ file.
  runKeys(monitor, {down, "\r", down, down, "N"});
  std::string screen;
  for (int row = 9; row <= 20; ++row) screen += console::rowText(terminal_.shown, row) + "\n";
  EXPECT_NE(screen.find(text::kNoLoadAddress), std::string::npos) << screen;
}

// A file whose sector chain cannot be followed is not shown as an empty
// file: the row under the heading names the damage.
TEST_F(ImageScreens, TheViewerNamesADamagedFilesChain) {
  makeFixedD64();
  const fs::path path = at("C64/GAMES.D64");
  std::string bytes = orvex::test::readHostFile(path);
  // Read here only to find out where cc1541 put the first file, so that its first sector can be
  // damaged in the raw bytes.
  const image::Listing listing = image::readImage(bytes, "D64");
  ASSERT_FALSE(listing.entries.empty());
  const image::Entry& first = listing.entries.front();
  // The offset formula below counts 21 sectors per track, which holds for tracks 1 to 17 of a D64.
  // Track 17, sector 0, for instance, is sector 16 * 21 = 336 and byte 86016.
  ASSERT_LT(first.firstTrack, 18);
  const std::size_t sector = (static_cast<std::size_t>(first.firstTrack - 1) * 21 + first.firstSector) * 256;
  // As with the directory, the first two bytes are the link to the next sector. Pointing it at its
  // own sector gives a chain without an end, which a reader must notice instead of following.
  bytes[sector] = static_cast<char>(first.firstTrack);  // the first sector links to itself
  bytes[sector + 1] = static_cast<char>(first.firstSector);
  orvex::test::writeHostFile(path, bytes);
  Monitor monitor;
  const std::string down("\0P", 2);
  runKeys(monitor, {down, "\r", down, "V"});
  const std::string heading = console::rowText(terminal_.shown, 2);
  // The whole phrase is matched, with the track and sector of the loop, so a message naming
  // another place would fail.
  EXPECT_NE(
      heading.find(std::string(text::kViewDamaged) + std::string(text::kChainLoops) + std::to_string(first.firstTrack) +
                   std::string(text::kChainSector) + std::to_string(first.firstSector)),
      std::string::npos)
      << heading;
}

// The results are codes of the PC's character set, code page 437. C64 letters and blanks keep
// their codes, the shifted space $A0 becomes an ordinary blank, and the pound sign at $5C moves to
// $9C.
TEST(C64NameCells, PrintableBytesStandForThemselves) {
  EXPECT_EQ(c64NameCell('A'), 'A');
  EXPECT_EQ(c64NameCell(' '), ' ');
  EXPECT_EQ(c64NameCell(0xA0), ' ');
  EXPECT_EQ(c64NameCell(0x5C), 0x9C);
  EXPECT_EQ(c64NameCell(0xC1), 0x06);  // the spade of the C64's power-on set
  EXPECT_EQ(c64NameCell(0x5E), 0x18);  // the up arrow
}

TEST(Viewer, DumpsAPrgFromItsLoadAddress) {
  // 19 bytes are 2 of address and 17 of data: one full row of 16 and a second row with the single
  // Q, which starts at $C001 + 16 = $C011. The literal is split so that the A after \xC0 is not
  // taken as another hex digit.
  const ViewedFile view = viewedFile("GAME", 0x82,
                                     std::string("\x01\xC0"
                                                 "ABCDEFGHIJKLMNOPQ",
                                                 19));
  EXPECT_EQ(view.heading, "\"GAME\" PRG  load $C001  17 bytes");
  ASSERT_EQ(view.lines.size(), 2u);
  EXPECT_EQ(view.lines[0], "C001  41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP");
  EXPECT_EQ(view.lines[1].substr(0, 9), "C011  51 ");
  // A SEQ file is never listed, whatever its bytes.
  EXPECT_EQ(viewedFile("NOTES", 0x81, demoProgram()).lines[0].substr(0, 9), "0000  01 ");
  // A SEQ file has no load address: both bytes are counted and shown, and the offsets start at
  // 0000.
  const ViewedFile seq = viewedFile("NOTES", 0x81, "xy");
  EXPECT_EQ(seq.heading, "\"NOTES\" SEQ  2 bytes");
  EXPECT_EQ(seq.lines[0].substr(0, 12), "0000  78 79 ");
}

TEST(Viewer, ListsABasicProgramWrappingLongLinesOntoTheNextRows) {
  const ViewedFile view = viewedFile("DEMO", 0x82, demoProgram());
  // The heading counts the data without the load address, hence the - 2, and ends with kViewBasic
  // when the lines are a listing instead of a dump.
  EXPECT_EQ(view.heading, "\"DEMO\" PRG  load $0801  " + std::to_string(demoProgram().size() - 2) + " bytes" +
                              std::string(text::kViewBasic));
  std::vector<std::string> listing;
  ASSERT_TRUE(basicListing(demoProgram(), listing));
  ASSERT_EQ(listing.size(), 4u);
  EXPECT_EQ(listing[0], "10 PRINT \"{CLR}HELLO\"");
  EXPECT_EQ(listing[2], "30 REM {RVS ON}GRAPHICS{CBM-A}{SHIFT-A}{POUND}");
  // Guards the substr calls below: one starting past the end of the string would throw. The fourth
  // line must be longer than a row for the test to mean anything, since its overflow is the fifth
  // view line.
  ASSERT_GT(listing[3].size(), kViewColumns);
  ASSERT_EQ(view.lines.size(), 5u);
  EXPECT_EQ(view.lines[3], listing[3].substr(0, kViewColumns));
  EXPECT_EQ(view.lines[4], listing[3].substr(kViewColumns));
}

TEST(Viewer, MachineCodeAndDataStayHexDumps) {
  // The vector is shared by all the calls: the refused ones must leave it empty, and the last one
  // must fill it with the four lines of the program alone.
  std::vector<std::string> listing;
  EXPECT_FALSE(basicListing(std::string("\x00\xC0\xA9\x00\x8D\x20\xD0\x60", 8), listing));  // at $C000
  EXPECT_TRUE(listing.empty());
  // One byte is not even a complete load address.
  EXPECT_FALSE(basicListing("\x01", listing));
  EXPECT_EQ(viewedFile("CODE", 0x82, std::string("\x00\xC0\xA9\x00\x60", 5)).lines.at(0).substr(0, 10), "C000  A9 0");
  // Data past a BASIC program's end do not show; the lines do.
  EXPECT_TRUE(basicListing(demoProgram() + std::string(100, '\xEA'), listing));
  EXPECT_EQ(listing.size(), 4u);
}

// The listing is oxconv --to-text's, in capitals, for the programs cc65 makes
// and one made from a text.
TEST_F(Places, TheListingIsOxconvToTextInCapitals) {
  // Takes a copy of the shared list, so that adding the demo program does not change what
  // c64Programs() returns to other tests.
  std::vector<std::string> programs = c64Programs();
  programs.push_back(demoProgram());
  // The converter is run as the program in the build tree, so it has to be built before this test
  // can pass.
  const fs::path oxconv = fs::path(ORVEX_BINARY_DIR) / "oxconv" / "oxconv";
  for (std::size_t k = 0; k < programs.size(); ++k) {
    const fs::path file = at("tools/p" + std::to_string(k) + ".prg");
    orvex::test::writeHostFile(file, programs[k]);
    const orvex::test::ProgramRun run =
        orvex::test::runBuiltProgram(oxconv, {"--to-text", file.string()}, root_, root_ / "io");
    ASSERT_EQ(run.status, 0) << run.report;
    std::string expected = run.output;
    // Only a to z are changed, so digits, punctuation and braces must already agree between the
    // two listings.
    for (char& c : expected)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::vector<std::string> listing;
    ASSERT_TRUE(basicListing(programs[k], listing)) << k;
    std::string shown;
    // basicListing gives lines without line ends, while the converter ends each with \n, so one is
    // added before comparing the text as a whole.
    for (const std::string& line : listing) shown += line + "\n";
    EXPECT_EQ(shown, expected) << k;
  }
}

}  // namespace
