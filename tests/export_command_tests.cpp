// diskmon --export: the built program's listing compared byte for byte with
// what the command "E" writes for the same containers (the monitor driven
// headless), its failure reports, its names and its whole-or-nothing file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diskmon/export.h"
#include "diskmon/filetable.h"
#include "diskmon/monitor.h"
#include "diskmon/state.h"
#include "diskmon/texts.h"
#include "platform/dos/dos.h"
#include "platform/program/program.h"
#include "platform/screen/console.h"
#include "tests/scratch_drive.h"

namespace {

namespace fs = std::filesystem;
using orvex::test::readHostFile;
using orvex::test::writeHostFile;

// A stored program at 0x0801 from (number, body) lines, links right.
std::string storedProgram(const std::vector<std::pair<unsigned, std::string>>& lines) {
  // The link and line number go in low byte first and a zero byte closes the body. With no lines
  // at all the result is just the two closing zero bytes.
  std::string program;
  std::size_t address = 0x0801;
  for (const auto& [number, body] : lines) {
    // The link points at the next line, so the address moves on before it is written: 4 bytes of
    // link and number, the body, 1 closing zero. A first line with a 10-byte body takes 15 bytes,
    // so its link is 0x0810, stored as 10 08.
    address += 4 + body.size() + 1;
    program += {static_cast<char>(address & 255), static_cast<char>(address >> 8), static_cast<char>(number & 255),
                static_cast<char>(number >> 8)};
    program += body;
    program += '\0';
  }
  return program + std::string(2, '\0');
}

// The size handed over is the true length of the program. A test that wants a mismatch has to cut
// or build the bytes itself.
std::string containerOf(const std::string& program) {
  return orvex::test::containerBytes("GAME", 0x82, static_cast<std::int32_t>(program.size()), program);
}

// Containers the export must treat alike on both roads.
struct Sample {
  // A view is enough because the names are string literals, which outlive the vector samples()
  // returns.
  std::string_view name;
  std::string bytes;
};

// The order counts: other tests take samples()[0] as the ordinary program and samples()[1] as a
// second, different container. New samples belong at the end.
std::vector<Sample> samples() {
  const std::string colours = storedProgram({{10,
                                              "\x99 \"\x93\x1C"
                                              "HI\x12\x05\""},
                                             {20,
                                              "\x81 I\xB2"
                                              "1\xA4"
                                              "9:\x82"},
                                             {30, "\x8F PRINT \"\x1E"},
                                             {65535, "\x83 1,2,\"A\""}});
  // Built whole and cut afterwards, so the size given to containerBytes is still that of the full
  // 60-byte program.
  const std::string truncated = containerOf(colours).substr(0, 270);
  // The bytes that are no program contain zeros, so their length of 12 is spelled out; without it
  // the string would end at the first zero. "Empty program" still has its two closing bytes, while
  // "header only" has no program bytes at all.
  return {
      {"colours, keywords and a high line number", containerOf(colours)},
      {"empty program", containerOf(std::string(2, '\0'))},
      {"truncated container", truncated},
      {"data that are no program", containerOf(std::string("\xFF\xFE\x01\x00\x22\x93\xC1\x00\x05\x00\x00\x00", 12))},
      {"header only", orvex::test::containerBytes("X", 0x82, 0, "")},
  };
}

// Both roads work on the same tree under root_: the monitor runs inside the test process with a
// headless terminal, the command line as a separate process through run(). What one writes the
// other can be checked against.
class ExportCommand : public orvex::test::ScratchDrive {
 protected:
  ExportCommand() : ScratchDrive({.prefix = "orvex-export-command", .directories = {"C64"}}) {
    monitor_.console.terminal = &terminal_;
  }
  void TearDown() override {
    // io() lies beside root_ rather than in it, so it is removed here separately. A test that
    // never called run() has no such directory, which remove_all accepts without an error.
    fs::remove_all(io());
    ScratchDrive::TearDown();
  }

  fs::path c64() const { return root_ / "C64"; }
  // Kept out of root_ so that the tree snapshots of root_, taken before and after a run, don't
  // differ because of the run's own files.
  fs::path io() const { return root_.parent_path() / (root_.filename().string() + "-io"); }

  // limitBlocks counts blocks of 512 bytes, so 64 means 32 KiB. Relative names such as
  // C64/GAME.OVX are meant from root_.
  orvex::test::ProgramRun run(const std::vector<std::string>& arguments,
                              std::optional<int> limitBlocks = std::nullopt) {
    return orvex::test::runBuiltProgram(fs::path(ORVEX_BINARY_DIR) / "diskmon" / "diskmon", arguments, root_, io(), "",
                                        limitBlocks);
  }

  // The command "E" on the container GAME.OVX in \C64, naming the listing
  // `listing`; the program's ending when it ended.
  std::optional<dos::ProgramExit> exportWithTheDialog(std::string_view listing) {
    // The table is emptied and scanned again on each call, so files written since the last call
    // are seen and the monitor can be reused within one test.
    diskmon::loadListingTables(monitor_);
    monitor_.table.entries.clear();
    diskmon::scanDirectory(monitor_);
    // The index counts from 1, and 0 stands for "not found" until the loop meets the name. DOS
    // names are compared padded with blanks to 12 characters, hence the four after GAME.OVX.
    monitor_.view.currentIndex = 0;
    for (std::size_t k = 0; k < monitor_.table.entries.size(); ++k)
      if (std::string(monitor_.table.entries[k].dosName.begin(), monitor_.table.entries[k].dosName.end()) ==
          "GAME.OVX    ")
        monitor_.view.currentIndex = static_cast<std::int32_t>(k + 1);
    EXPECT_NE(monitor_.view.currentIndex, 0);
    // All keys are queued before the command starts, one string for each key, with the return key
    // last to finish the name.
    for (char key : listing) terminal_.keys.push_back(std::string(1, key));
    terminal_.keys.push_back("\r");
    // Empty when exportListing simply returned, which the tests take as success; a value holds the
    // status and report it ended with.
    return orvex::test::endingOf([&] { diskmon::exportListing(monitor_); });
  }

  // Declared before monitor_, which keeps a pointer to it: members are destroyed in reverse order,
  // so the terminal outlives the monitor.
  console::HeadlessTerminal terminal_;
  diskmon::Monitor monitor_;
};

TEST_F(ExportCommand, GivesTheSameBytesAsTheExportCommand) {
  for (const Sample& sample : samples()) {
    SCOPED_TRACE(sample.name);
    writeHostFile(c64() / "GAME.OVX", sample.bytes);
    // From the second sample on, DIALOG.LST and LINE.LST exist already; both are named listings,
    // so they are replaced.
    ASSERT_FALSE(exportWithTheDialog("DIALOG.LST"));
    const std::string expected = readHostFile(c64() / "DIALOG.LST");
    // Without this, two roads that both wrote nothing would compare as equal. It also requires the
    // empty program and the bare header to give some output.
    ASSERT_FALSE(expected.empty());

    const auto named = run({"--export", "C64/GAME.OVX", "C64/LINE.LST"});
    EXPECT_EQ(named.status, 0) << named.report;
    EXPECT_EQ(readHostFile(c64() / "LINE.LST"), expected);
    fs::remove(c64() / "GAME.BAS");  // the name made up is never written over another listing
    const auto byDefault = run({"--export", "C64/GAME.OVX"});
    EXPECT_EQ(byDefault.status, 0) << byDefault.report;
    EXPECT_EQ(readHostFile(c64() / "GAME.BAS"), expected);
    const auto toOutput = run({"--export", "C64/GAME.OVX", "-"});
    EXPECT_EQ(toOutput.status, 0) << toOutput.report;
    EXPECT_EQ(toOutput.output, expected);
    // None of the four exports may change the container it read.
    EXPECT_EQ(readHostFile(c64() / "GAME.OVX"), sample.bytes);
  }
}

// The case of the made-up extension follows the file name alone: game.ovx gives .bas although the
// directory C64 is in capitals, and Game.ovx gives .BAS because of its one capital. In dir.x/game
// the dot belongs to the directory, so .bas is added rather than put in place of anything.
TEST_F(ExportCommand, HostPathsAndTheDefaultNameFollowTheTypedSpelling) {
  writeHostFile(c64() / "game.ovx", samples()[0].bytes);
  const auto r = run({"--export", (c64() / "game.ovx").string()});
  EXPECT_EQ(r.status, 0) << r.report;
  EXPECT_TRUE(fs::exists(c64() / "game.bas"));
  EXPECT_FALSE(fs::exists(c64() / "GAME.BAS"));
  EXPECT_EQ(diskmon::defaultListingName("C:\\C64\\GAME.OVX"), "C:\\C64\\GAME.BAS");
  EXPECT_EQ(diskmon::defaultListingName("dir.x/game"), "dir.x/game.bas");
  EXPECT_EQ(diskmon::defaultListingName("Game.ovx"), "Game.BAS");
}

// The listing name made up from the container's (GAME.BAS) is checked as
// every made-up name: whatever is there in any case of it is kept unless
// --force, which never writes through a link; a listing named is replaced.
TEST_F(ExportCommand, TheDefaultListingNameNeverReplacesAFileUnlessForced) {
  writeHostFile(c64() / "GAME.OVX", samples()[0].bytes);
  // A named export provides the reference listing, which the case "the same listing" also puts in
  // place beforehand.
  ASSERT_EQ(run({"--export", "C64/GAME.OVX", "C64/WANTED.BAS"}).status, 0);
  const std::string listing = readHostFile(c64() / "WANTED.BAS");
  fs::create_directories(root_ / "victim");
  const struct {
    const char* what;
    // Sets up what stands at the default name; it runs after the cleanup and before the snapshot.
    std::function<void()> place;
    bool force;
    int status;
    const char* report;  // a part of standard error
  } cases[] = {
      {"nothing there", [] {}, false, 0, ""},
      {"the same listing", [&] { writeHostFile(c64() / "GAME.BAS", listing); }, false, 0, ""},
      {"another file", [&] { writeHostFile(c64() / "GAME.BAS", "mine"); }, false, 1, "exists and differs"},
      {"a case twin", [&] { writeHostFile(c64() / "game.bas", "mine"); }, false, 1, "exists and differs"},
      {"a link to a file outside", [&] { fs::create_symlink(root_ / "victim" / "keep.txt", c64() / "GAME.BAS"); },
       false, 1, "exists and differs"},
      {"a link to a file outside, forced",
       [&] { fs::create_symlink(root_ / "victim" / "keep.txt", c64() / "GAME.BAS"); }, true, 0, ""},
      {"another file, forced", [&] { writeHostFile(c64() / "GAME.BAS", "mine"); }, true, 0, ""},
      {"a directory, forced", [&] { fs::create_directory(c64() / "GAME.BAS"); }, true, 1, "Access denied"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Both spellings are cleared, since the case twin leaves game.bas behind. For a link,
    // remove_all takes away the link and not the file it leads to.
    fs::remove_all(c64() / "GAME.BAS");
    fs::remove_all(c64() / "game.bas");
    writeHostFile(root_ / "victim" / "keep.txt", "keep");
    k.place();
    // Taken after place(), so that a refused run is measured against exactly what it found.
    const auto before = orvex::test::treeSnapshot(root_);
    std::vector<std::string> arguments = {"--export", "C64/GAME.OVX"};
    if (k.force) arguments.push_back("--force");
    const auto r = run(arguments);
    EXPECT_EQ(r.status, k.status) << r.report;
    // The successful cases have an empty part here, which find() meets at position 0, so they pass
    // whatever the report says.
    EXPECT_NE(r.report.find(k.report), std::string::npos) << r.report;
    EXPECT_EQ(readHostFile(root_ / "victim" / "keep.txt"), "keep");
    if (k.status == 0) {
      // A forced export over a link has to put a regular file in its place; writing through it
      // would leave the link standing and change keep.txt.
      EXPECT_FALSE(fs::is_symlink(c64() / "GAME.BAS"));
      EXPECT_EQ(readHostFile(c64() / "GAME.BAS"), listing);
    } else {
      // Comparing the whole tree also catches temporary files left behind by a refused export.
      EXPECT_EQ(orvex::test::treeSnapshot(root_), before);
    }
  }
  // A listing the user names is replaced, as it always was.
  writeHostFile(c64() / "NAMED.BAS", "old");
  EXPECT_EQ(run({"--export", "C64/GAME.OVX", "C64/NAMED.BAS"}).status, 0);
  EXPECT_EQ(readHostFile(c64() / "NAMED.BAS"), listing);
}

TEST_F(ExportCommand, FailuresAreReportedAsTheExportCommandReportsThem) {
  writeHostFile(c64() / "GAME.OVX", samples()[0].bytes);
  // The listing is the container itself.
  const auto dialog = exportWithTheDialog("GAME.OVX");
  ASSERT_TRUE(dialog);
  // Typed in lower case on purpose: it must still be recognised as the container being read, and
  // not create a second file.
  const auto line = run({"--export", "C64/GAME.OVX", "c64/game.ovx"});
  EXPECT_EQ(line.status, 1);
  EXPECT_EQ(line.report, "diskmon: " + dialog->report + "\n");
  EXPECT_EQ(readHostFile(c64() / "GAME.OVX"), samples()[0].bytes);

  // The container is missing.
  const auto before = orvex::test::treeSnapshot(root_);
  const auto missing = run({"--export", "C64/NONE.OVX", "C64/OUT.LST"});
  EXPECT_EQ(missing.status, 1);
  // The report gives the DOS path first and then, in brackets, the name as it was typed.
  EXPECT_EQ(missing.report, "diskmon: File not found: C:\\C64\\NONE.OVX (C64/NONE.OVX)\n");
  EXPECT_EQ(orvex::test::treeSnapshot(root_), before);
}

TEST_F(ExportCommand, NeverReplacesAContainerOnEitherRoad) {
  writeHostFile(c64() / "GAME.OVX", samples()[0].bytes);
  writeHostFile(c64() / "KEYS.OVX", samples()[1].bytes);
  // This file is refused as a source in RefusesWhatIsNoContainerAndBadCommandLines, yet protected
  // here as a target: the two checks differ.
  writeHostFile(c64() / "OLDKIND.OVX", "C64\x02" + std::string(300, '\0'));  // listed as a container all the same
  // The link has a listing's extension, so only looking at the file behind it shows that a
  // container is at stake.
  fs::create_symlink("KEYS.OVX", c64() / "LINK.LST");
  for (std::string_view name : {"KEYS.OVX", "keys.ovx", "OLDKIND.OVX", "LINK.LST"}) {
    SCOPED_TRACE(name);
    const auto before = orvex::test::treeSnapshot(root_);
    const auto dialog = exportWithTheDialog(name);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->status, 1);
    std::string upper(name);
    // The dialog reports the DOS name in capitals. The cast to unsigned char is needed because
    // toupper is undefined for negative values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(dialog->report, std::string(diskmon::text::kListingOverContainer) + ": C:\\C64\\" + upper);
    EXPECT_EQ(orvex::test::treeSnapshot(root_), before);
    const auto line = run({"--export", "C64/GAME.OVX", "C64/" + std::string(name)});
    EXPECT_EQ(line.status, 1);
    EXPECT_EQ(line.report, "diskmon: " + dialog->report + " (C64/" + std::string(name) + ")\n");
    EXPECT_EQ(orvex::test::treeSnapshot(root_), before);
  }
  // Any other file is replaced, as before.
  writeHostFile(c64() / "NOTES.TXT", "C6 is no container");
  EXPECT_EQ(run({"--export", "C64/GAME.OVX", "C64/NOTES.TXT"}).status, 0);
  const std::string listing = readHostFile(c64() / "NOTES.TXT");
  EXPECT_NE(listing, "C6 is no container");
  // The CR LF shows that a listing was really written and the old text not merely lost.
  EXPECT_NE(listing.find("\r\n"), std::string::npos);
}

// A file the user may write but not read could be a container: it is kept.
TEST_F(ExportCommand, KeepsAFileItCannotReadToTellWhatItIs) {
  const fs::path shared = root_ / "shared";
  fs::create_directories(shared);
  writeHostFile(shared / "GAME.OVX", samples()[0].bytes);
  writeHostFile(shared / "KEYS.OVX", samples()[1].bytes);
  // Replaces all permission bits, leaving write for the owner and read for nobody.
  fs::permissions(shared / "KEYS.OVX", fs::perms::owner_write);
  // The user's own file (nobody's, when the tests run as root).
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((shared / "KEYS.OVX").c_str(), 65534, 65534), 0);
  }
  const fs::path binary = fs::path(ORVEX_BINARY_DIR) / "diskmon" / "diskmon";
  const auto r = runBuiltProgramUnprivileged(binary, {"--export", "GAME.OVX", "KEYS.OVX"}, shared, root_ / "io");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.report, "diskmon: Access denied: C:\\KEYS.OVX\n");
  // Reading must be allowed again before the test itself can compare the contents.
  fs::permissions(shared / "KEYS.OVX", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(readHostFile(shared / "KEYS.OVX"), samples()[1].bytes);
}

TEST_F(ExportCommand, RefusesWhatIsNoContainerAndBadCommandLines) {
  writeHostFile(c64() / "PLAIN.TXT", "C64 but no marker");
  writeHostFile(c64() / "MONITOR.OVX", "C64\x02" + std::string(300, '\0'));
  // Shorter than the three letters C64, so the check has to cope with a file that ends early.
  writeHostFile(c64() / "TINY", "C6");
  for (std::string_view name : {"PLAIN.TXT", "MONITOR.OVX", "TINY"}) {
    const auto r = run({"--export", "C64/" + std::string(name)});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.report, "diskmon: " + std::string(diskmon::text::kNotAContainer) + ": C:\\C64\\" + std::string(name) +
                            " (C64/" + std::string(name) + ")\n");
  }
  EXPECT_FALSE(fs::exists(c64() / "PLAIN.BAS"));
  // One word too few and one too many. A, B and C don't exist, but status 2 instead of 1 shows
  // that the count is judged before any file is looked for.
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{"--export"}, {"--export", "A", "B", "C"}}) {
    const auto r = run(words);
    EXPECT_EQ(r.status, 2);  // a usage error
    EXPECT_NE(r.report.find(diskmon::text::kExportUsage), std::string::npos);
  }
}

TEST_F(ExportCommand, AFailedWriteLeavesTheOldListingAsItWas) {
  std::vector<std::pair<unsigned, std::string>> lines;
  // Each line takes 17 bytes stored, so the program is 15302 bytes and fits the limit itself. The
  // listing must average more than 36 bytes a line to pass 32 KiB, which the eight control codes
  // in each string bring about.
  for (unsigned line = 1; line <= 900; ++line) lines.emplace_back(line, "\x99 \"\x93\x1C\x1E\x1F\x05\x1C\x1E\x1F\"");
  writeHostFile(c64() / "GAME.OVX", containerOf(storedProgram(lines)));
  writeHostFile(c64() / "OLD.LST", "old listing");
  const auto r = run({"--export", "C64/GAME.OVX", "C64/OLD.LST"}, 64);  // 32 KiB at most
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.report.find("Disk full"), std::string::npos) << r.report;
  EXPECT_EQ(readHostFile(c64() / "OLD.LST"), "old listing");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(c64())) ++files;
  // Only GAME.OVX and OLD.LST may remain; a third file would be a half-written listing.
  EXPECT_EQ(files, 2u);
}

// Needs no drive, so it is a plain TEST outside the fixture. Rewording these two help lines means
// changing them here too.
TEST(ExportHelp, ShowsTheOptionWithAnExample) {
  EXPECT_NE(diskmon::text::kHelp.find("--export CONTAINER [LISTING]"), std::string_view::npos);
  EXPECT_NE(diskmon::text::kHelp.find("Example: diskmon --export GAME.OVX GAME.BAS"), std::string_view::npos);
}

}  // namespace
