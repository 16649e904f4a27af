// Names the program makes up itself (the containers of --all-entries, the
// default output of --from-text): what stands at such a name in a directory
// shared with other programs (a case twin, a link to a file outside, a
// dangling one, one to a directory, a directory, a fifo) is kept unless
// --force, and nothing is ever written through a link there. Checked on the
// platform's rule itself and on the built oxconv, with cc1541's images.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "oxconv/texts.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_made_up.h"
#include "tests/images_tools.h"
#include "tests/scratch_drive.h"

namespace {

namespace fs = std::filesystem;
using dos::MadeUpKind;
using dos::MadeUpOutcome;
using orvex::test::readHostFile;
using orvex::test::shell;
using orvex::test::shellQuoted;
using orvex::test::treeSnapshot;
using orvex::test::writeHostFile;

// Serves both as the bytes to write and as the content of the "same bytes" obstacles, so an
// expected outcome of unchanged rests on this very text standing in the file already.
constexpr std::string_view kNew = "new bytes of the container";

// What stands in out/ (and beside it) before the write of OUT\SMALL.OVX.
struct Obstacle {
  std::string what;
  // Runs after startOver() and before the first snapshot, so whatever it lays counts as the state
  // that a refused write has to leave as it was.
  std::function<void(const fs::path& root)> lay;
  MadeUpOutcome plain;    // without force
  MadeUpOutcome forced;   // with force
  MadeUpKind kind;        // what the result says stood there
  std::string writtenAs;  // the host name that holds the bytes after a forced write ("" when none)
};

// The target comes first and is stored as given. A relative one is resolved from the directory
// that holds the link: "../victim/keep.txt" laid in out/ reaches victim/keep.txt under the root.
void link(const fs::path& target, const fs::path& at) { fs::create_symlink(target, at); }

// One row for each thing that may stand at the name, with the outcome expected without and with
// force. Regular files and links give way to force, while directories and the fifo stay in the way
// in both runs and so have no writtenAs.
std::vector<Obstacle> obstacles() {
  using O = MadeUpOutcome;
  using K = MadeUpKind;
  return {
      {"nothing there", [](const fs::path&) {}, O::written, O::written, K::none, "SMALL.OVX"},
      {"the same bytes", [](const fs::path& r) { writeHostFile(r / "out/SMALL.OVX", kNew); }, O::unchanged,
       O::unchanged, K::regular, "SMALL.OVX"},
      {"a different file", [](const fs::path& r) { writeHostFile(r / "out/SMALL.OVX", "mine"); }, O::differs,
       O::written, K::regular, "SMALL.OVX"},
      {"a case twin", [](const fs::path& r) { writeHostFile(r / "out/small.ovx", "twin"); }, O::differs, O::written,
       K::regular, "small.ovx"},
      {"a case twin pair, one of them the same bytes",
       [](const fs::path& r) {
         // The exact spelling already holds the new bytes, yet the plain outcome is differs,
         // because the twin beside it makes the name ambiguous. With force the bytes stand under
         // SMALL.OVX, and small.ovx has to keep "twin", since the tree comparison leaves out
         // SMALL.OVX alone.
         writeHostFile(r / "out/SMALL.OVX", kNew);
         writeHostFile(r / "out/small.ovx", "twin");
       },
       O::differs, O::written, K::regular, "SMALL.OVX"},
      {"a link to a file outside", [](const fs::path& r) { link("../victim/keep.txt", r / "out/SMALL.OVX"); },
       O::differs, O::written, K::symlink, "SMALL.OVX"},
      {"a link to the same bytes outside",
       [](const fs::path& r) {
         // Reading through the link would find equal bytes and suggest unchanged. The row expects
         // differs with kind symlink instead, so a link is judged as a link and not by the content
         // of its target.
         writeHostFile(r / "victim/same.ovx", kNew);
         link("../victim/same.ovx", r / "out/SMALL.OVX");
       },
       O::differs, O::written, K::symlink, "SMALL.OVX"},
      {"a twin link to a file outside", [](const fs::path& r) { link("../victim/keep.txt", r / "out/small.ovx"); },
       O::differs, O::written, K::symlink, "small.ovx"},
      {"a dangling link", [](const fs::path& r) { link("../victim/gone.ovx", r / "out/SMALL.OVX"); }, O::differs,
       O::written, K::symlink, "SMALL.OVX"},
      {"a link to a directory", [](const fs::path& r) { link("../victim", r / "out/SMALL.OVX"); }, O::differs,
       O::written, K::symlink, "SMALL.OVX"},
      {"a link to itself", [](const fs::path& r) { link("SMALL.OVX", r / "out/SMALL.OVX"); }, O::differs, O::written,
       K::symlink, "SMALL.OVX"},
      {"a directory", [](const fs::path& r) { fs::create_directory(r / "out/SMALL.OVX"); }, O::inTheWay, O::inTheWay,
       K::directory, ""},
      {"a twin directory", [](const fs::path& r) { fs::create_directory(r / "out/small.ovx"); }, O::inTheWay,
       O::inTheWay, K::directory, ""},
      {"a fifo", [](const fs::path& r) { ASSERT_EQ(mkfifo((r / "out/SMALL.OVX").c_str(), 0644), 0); }, O::inTheWay,
       O::inTheWay, K::fifo, ""},
  };
}

// Base of both groups of tests. Writes go to out/, victim/ holds what the links point at and must
// survive, and io/ takes the programs' streams and helper files, which snapshot() leaves out.
class MadeUpNames : public orvex::test::ScratchDrive {
 protected:
  MadeUpNames() : ScratchDrive({.prefix = "made-up", .directories = {"out", "victim", "io"}}) {}

  // Gives a loop inside one test a fresh drive for the next case. googletest has already called
  // SetUp() before the body and will call TearDown() after it, so calling them here in this order
  // keeps the pairs matched. keep.txt is laid here and not by the constructor, so a test that
  // links to it or reads it has to call this first.
  void startOver() {
    TearDown();
    SetUp();
    writeHostFile(root_ / "victim/keep.txt", "kept outside");
  }
};

// The tree without the programs' streams in io/.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  auto tree = treeSnapshot(root);
  // The filter is a plain prefix match on the path from the root, so it drops a root entry such as
  // "io2" as well. Files whose change a test wants to see need another beginning.
  std::erase_if(tree, [](const auto& item) { return item.first.starts_with("io"); });
  return tree;
}

// Everything but what the write itself may change: the name written.
std::map<std::string, std::string> without(std::map<std::string, std::string> tree, const std::string& name) {
  // An empty name, as in the rows where nothing can be written, leaves the tree whole. The map is
  // taken by value, so the caller's snapshot stays complete for further comparisons.
  if (!name.empty()) tree.erase("out/" + name);
  return tree;
}

// Runs every obstacle twice, without and with force, each time on a fresh drive because a forced
// write changes what was laid. The whole tree is compared before and after, so a stray temporary
// file or a changed neighbour fails the test just as a wrong outcome does.
TEST_F(MadeUpNames, WhatStandsAtTheNameIsKeptUnlessForcedAndNoLinkIsFollowed) {
  for (const Obstacle& o : obstacles()) {
    for (const bool force : {false, true}) {
      SCOPED_TRACE(o.what + (force ? " with force" : ""));
      startOver();
      o.lay(root_);
      const auto before = snapshot(root_);
      const dos::MadeUpResult r = dos::writeMadeUpFile("OUT\\SMALL.OVX", kNew, force);
      const MadeUpOutcome expected = force ? o.forced : o.plain;
      EXPECT_EQ(r.outcome, expected);
      // The kind found at the name is reported even when the write succeeded: a forced write over
      // a link still answers symlink.
      EXPECT_EQ(r.existing, o.kind);
      // An obstacle at one name says nothing about the next name, so a caller with more entries
      // may go on.
      EXPECT_FALSE(r.endsEveryWrite);
      const auto after = snapshot(root_);
      if (expected == MadeUpOutcome::written) {
        // The bytes under the name itself, a regular file now; nothing else changed.
        const fs::path written = root_ / "out" / o.writtenAs;
        // symlink_status looks at the name itself. Plain status would follow a link left in place
        // and report its regular target, hiding that the link had not been replaced.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(written)));
        EXPECT_EQ(readHostFile(written), kNew);
        // The written name is taken out of both trees, since its content may change; the rest has
        // to be equal, including a second twin and the directory's other entries.
        EXPECT_EQ(without(after, o.writtenAs), without(before, o.writtenAs));
      } else {
        EXPECT_EQ(after, before);
      }
      EXPECT_EQ(readHostFile(root_ / "victim/keep.txt"), "kept outside");
      // Opening a dangling link for writing can create its target. That gone.ovx is still absent
      // shows that the write did not go through the link.
      EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "victim/gone.ovx")));
    }
  }
}

// The rule against following links concerns the last part of the path. A link in the directory
// part was chosen by the user, so it is followed, and it is still a link afterwards.
TEST_F(MadeUpNames, ADirectoryTheUserNamedThroughALinkIsWrittenInto) {
  fs::create_directory(root_ / "real");
  link("real", root_ / "named");
  const dos::MadeUpResult r = dos::writeMadeUpFile("NAMED\\SMALL.OVX", kNew, false);
  EXPECT_EQ(r.outcome, MadeUpOutcome::written);
  EXPECT_EQ(readHostFile(root_ / "real/SMALL.OVX"), kNew);
  EXPECT_TRUE(fs::is_symlink(root_ / "named"));
}

TEST_F(MadeUpNames, AReplacedFileKeepsItsModeAndAReadOnlyOneIsRefused) {
  writeHostFile(root_ / "out/SMALL.OVX", "mine");
  // 0640 differs from the 0644 a new file gets under the common umask of 022, so a replacement
  // that took the default mode would show.
  fs::permissions(root_ / "out/SMALL.OVX", fs::perms(0640));
  EXPECT_EQ(dos::writeMadeUpFile("OUT\\SMALL.OVX", kNew, true).outcome, MadeUpOutcome::written);
  EXPECT_EQ(fs::status(root_ / "out/SMALL.OVX").permissions(), fs::perms(0640));

  writeHostFile(root_ / "out/LOCKED.OVX", "mine");
  // The directory stays writable, so replacing the file by a rename would be possible under POSIX
  // rules. The expected refusal therefore depends on the mode of the file itself, and force does
  // not override it.
  fs::permissions(root_ / "out/LOCKED.OVX", fs::perms(0444));
  const dos::MadeUpResult r = dos::writeMadeUpFile("OUT\\LOCKED.OVX", kNew, true);
  EXPECT_EQ(r.outcome, MadeUpOutcome::failed);
  EXPECT_EQ(r.error, dos::accessDenied);
  EXPECT_FALSE(r.endsEveryWrite);
  EXPECT_EQ(readHostFile(root_ / "out/LOCKED.OVX"), "mine");
}

// Pins down which error belongs to which case: a directory that exists gives accessDenied, while a
// plain file at the name or a missing parent gives pathNotFound.
TEST_F(MadeUpNames, AMissingDirectoryIsMadeOneLevelOnly) {
  EXPECT_EQ(dos::makeDirectory("NEW"), dos::ok);
  EXPECT_TRUE(fs::is_directory(root_ / "NEW"));
  EXPECT_EQ(dos::makeDirectory("NEW"), dos::accessDenied);
  writeHostFile(root_ / "FILE", "a file");
  EXPECT_EQ(dos::makeDirectory("FILE"), dos::pathNotFound);
  EXPECT_EQ(dos::makeDirectory("NONE\\DEEPER"), dos::pathNotFound);
  // The missing parent must not be made on the way to the refusal.
  EXPECT_FALSE(fs::exists(root_ / "NONE"));
  const dos::MadeUpResult r = dos::writeMadeUpFile("NONE\\SMALL.OVX", kNew, false);
  EXPECT_EQ(r.outcome, MadeUpOutcome::failed);
  EXPECT_EQ(r.error, dos::pathNotFound);
  // Further entries would go to the same missing directory, so this failure is marked as one that
  // ends the run, unlike an obstacle at a single name.
  EXPECT_TRUE(r.endsEveryWrite);
}

// ------------------------------------------------------ the built oxconv ---

class MadeUpCommands : public MadeUpNames {
 protected:
  // Runs the built program with root_ as its drive, so relative names such as disk.d64 are found
  // there, and with its streams kept in io/. limitBlocks sets a file size limit, which one test
  // uses to provoke a full disk.
  orvex::test::ProgramRun oxconv(const std::vector<std::string>& arguments,
                                 std::optional<int> limitBlocks = std::nullopt) {
    return orvex::test::runBuiltProgram(fs::path(ORVEX_BINARY_DIR) / "oxconv" / "oxconv", arguments, root_,
                                        root_ / "io", "", limitBlocks);
  }

  // A D64 by cc1541 holding the programs as FIRST, SECOND, THIRD (in that order).
  void makeDisk(const std::vector<std::string>& programs) {
    // The table bounds the helper: it takes at most three programs, and a fourth would read past
    // its end.
    static const char* names[] = {"first", "second", "third"};
    // Working inside io/ keeps the .prg files out of the snapshots and lets the command name them
    // without a path.
    std::string command = "cd " + shellQuoted(root_ / "io") + " && cc1541 -q";
    for (std::size_t i = 0; i < programs.size(); ++i) {
      writeHostFile(root_ / "io" / (std::string(names[i]) + ".prg"), programs[i]);
      // -f names the file that the following -w adds, so the pair has to stay in this order. Two
      // programs give " -f first -w first.prg -f second -w second.prg".
      command += std::string(" -f ") + names[i] + " -w " + names[i] + ".prg";
    }
    // ASSERT_EQ returns from the enclosing function without a value, so this helper has to stay
    // void.
    ASSERT_EQ(shell(command + " " + shellQuoted(root_ / "disk.d64") + " >/dev/null 2>&1"), 0);
  }
};

// The search goes on one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t countOf(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Puts the obstacle at the second of three entries, so that FIRST shows what happens before it and
// THIRD shows that the run goes on after it. The exit status is 1 all the same.
TEST_F(MadeUpCommands, AnEntryBlockedInTheMiddleStopsOnlyItself) {
  const auto& programs = orvex::test::c64Programs();
  struct Block {
    std::string what;
    std::function<void(const fs::path&)> lay;
    std::string words;  // after the name, in the line and the report
    // Whether --force replaces this obstacle; it decides the status, the report and the content
    // expected of the second run.
    bool forceWrites;
  };
  const std::vector<Block> blocks = {
      {"a directory", [](const fs::path& r) { fs::create_directory(r / "out/SECOND.OVX"); },
       std::string(oxconv::text::kIsDirectory), false},
      {"a fifo", [](const fs::path& r) { ASSERT_EQ(mkfifo((r / "out/SECOND.OVX").c_str(), 0644), 0); },
       std::string(oxconv::text::kIsFifo), false},
      {"a case twin", [](const fs::path& r) { writeHostFile(r / "out/second.ovx", "mine"); },
       std::string(oxconv::text::kTwinPrefix) + "second.ovx" + std::string(oxconv::text::kTwinSuffix), true},
      {"a link outside", [](const fs::path& r) { link("../victim/keep.txt", r / "out/SECOND.OVX"); },
       std::string(oxconv::text::kIsSymlink), true},
  };
  for (const Block& b : blocks) {
    SCOPED_TRACE(b.what);
    startOver();
    makeDisk({programs[0], programs[1], programs[2]});
    b.lay(root_);
    const auto r = oxconv({"--all-entries", "disk.d64", "out"});
    EXPECT_EQ(r.status, 1);
    // The program's bytes begin at offset 254 of the container, so the header is skipped before
    // comparing.
    EXPECT_EQ(readHostFile(root_ / "out/FIRST.OVX").substr(254), programs[0]);
    EXPECT_EQ(readHostFile(root_ / "out/THIRD.OVX").substr(254), programs[2]);
    EXPECT_NE(r.output.find(std::string(oxconv::text::kNotWritten) + "SECOND.OVX" + b.words), std::string::npos)
        << r.output;
    // The report is compared whole, so the two entries that were written must add nothing to it.
    EXPECT_EQ(r.report,
              "oxconv: " + std::string(oxconv::text::kNotWrittenReport) + "C:\\OUT\\SECOND.OVX" + b.words + "\n");
    EXPECT_EQ(readHostFile(root_ / "victim/keep.txt"), "kept outside");

    // Runs on the tree the first run left, without startOver(), so FIRST and THIRD already hold
    // their containers. That is why "unchanged" is expected exactly twice below, whatever becomes
    // of SECOND.
    const auto forced = oxconv({"--all-entries", "disk.d64", "out", "--force"});
    EXPECT_EQ(forced.status, b.forceWrites ? 0 : 1) << forced.report;
    EXPECT_EQ(forced.report.empty(), b.forceWrites) << forced.report;
    EXPECT_EQ(countOf(forced.output, "unchanged"), 2u) << forced.output;
    EXPECT_EQ(readHostFile(root_ / "victim/keep.txt"), "kept outside");
    if (b.forceWrites) {
      // A forced write keeps the spelling of the twin it replaces and does not add a second file
      // in upper case.
      const std::string spelling = b.what == "a case twin" ? "second.ovx" : "SECOND.OVX";
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root_ / "out" / spelling)));
      EXPECT_EQ(readHostFile(root_ / "out" / spelling).substr(254), programs[1]);
    }
  }
}

TEST_F(MadeUpCommands, AFailureEveryWriteWouldMeetEndsTheRun) {
  const auto& programs = orvex::test::c64Programs();
  // The second is too large for the file size limit: the third is not tried.
  makeDisk({programs[0].substr(0, 200), orvex::test::noiseBytes(40000, 3), programs[0].substr(0, 300)});
  // 16 blocks are 8192 bytes when a block is 512 bytes and 16384 when it is 1024. The 40000 bytes
  // of the second program exceed both, while the first needs 254 + 200 = 454 bytes and fits.
  const auto r = oxconv({"--all-entries", "disk.d64", "out"}, 16);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.report, "oxconv: Disk full: C:\\OUT\\SECOND.OVX\n");
  EXPECT_TRUE(fs::exists(root_ / "out/FIRST.OVX"));
  EXPECT_FALSE(fs::exists(root_ / "out/SECOND.OVX"));
  EXPECT_FALSE(fs::exists(root_ / "out/THIRD.OVX"));
  EXPECT_EQ(r.output.find("THIRD"), std::string::npos) << r.output;
  // Counting the entries also catches a partial or temporary file left under some other name,
  // which the checks by name would miss.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(root_ / "out")) ++files;
  EXPECT_EQ(files, 1u);
}

TEST_F(MadeUpCommands, FilesTheUserMayNotTouchStopTheirEntryADirectoryNotWritableTheRun) {
  const auto& programs = orvex::test::c64Programs();
  // A separate drive below root_, so that the directory permissions changed for the unprivileged
  // user do not touch root_ itself or the streams in io/.
  const fs::path drive = root_ / "drive";
  fs::create_directories(drive / "out");
  makeDisk({programs[0], programs[1], programs[2]});
  fs::rename(root_ / "disk.d64", drive / "disk.d64");
  // Another user's files in a directory everyone may write (not sticky):
  // FIRST unreadable (of the container's length: only its bytes could tell),
  // SECOND readable but not writable.
  fs::permissions(drive / "out", fs::perms::all);
  const std::string theirs(254 + programs[0].size(), 'x');
  writeHostFile(drive / "out/FIRST.OVX", theirs);
  // Mode 0600 shuts out the other user altogether, so FIRST can be neither compared nor replaced,
  // and its answer is the same in both passes.
  fs::permissions(drive / "out/FIRST.OVX", fs::perms::owner_read | fs::perms::owner_write);
  writeHostFile(drive / "out/SECOND.OVX", "theirs too");
  fs::permissions(drive / "out/SECOND.OVX", fs::perms(0644));
  const fs::path binary = fs::path(ORVEX_BINARY_DIR) / "oxconv" / "oxconv";
  // The passes share one tree: THIRD is written in the first and is still there in the second,
  // while FIRST and SECOND have to come through both untouched.
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "with --force" : "without --force");
    std::vector<std::string> arguments = {"--all-entries", "disk.d64", "out"};
    if (force) arguments.emplace_back("--force");
    const auto r = runBuiltProgramUnprivileged(binary, arguments, drive, root_ / "io");
    EXPECT_EQ(r.status, 1);
    // SECOND can be read, so without force the program finds that it differs and says so. With
    // force it goes on to replace it and meets the missing write permission.
    const std::string secondWords = force ? ": Access denied" : std::string(oxconv::text::kExistsAndDiffers);
    EXPECT_NE(r.output.find("not written: FIRST.OVX: Access denied"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("not written: SECOND.OVX" + secondWords), std::string::npos) << r.output;
    EXPECT_NE(r.report.find("oxconv: Access denied: C:\\OUT\\FIRST.OVX\n"), std::string::npos) << r.report;
    EXPECT_EQ(readHostFile(drive / "out/THIRD.OVX").substr(254), programs[2]);
    // In a directory everyone may write and without the sticky bit, the user could remove or
    // rename over these files. Their own permissions are what has to protect them.
    EXPECT_EQ(readHostFile(drive / "out/FIRST.OVX"), theirs);
    EXPECT_EQ(readHostFile(drive / "out/SECOND.OVX"), "theirs too");
  }
  // A directory the user may not write: the first write says so and ends the run.
  fs::create_directories(drive / "closed");
  // With 0755 the other user may enter and list the directory but not create a name in it, so the
  // failure would be the same for every entry.
  fs::permissions(drive / "closed", fs::perms(0755));
  const auto closed = runBuiltProgramUnprivileged(binary, {"--all-entries", "disk.d64", "closed"}, drive, root_ / "io");
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(closed.report, "oxconv: Access denied: C:\\CLOSED\\FIRST.OVX\n");
  EXPECT_EQ(closed.output.find("SECOND"), std::string::npos) << closed.output;
  EXPECT_TRUE(fs::is_empty(drive / "closed"));
  // Nor may the user make the output directory there.
  const auto inClosed =
      runBuiltProgramUnprivileged(binary, {"--all-entries", "disk.d64", "closed/new"}, drive, root_ / "io");
  EXPECT_EQ(inClosed.status, 1);
  // When the directory itself cannot be made, the report gives its DOS path followed by the
  // spelling typed on the command line.
  EXPECT_EQ(inClosed.report, "oxconv: Access denied: C:\\CLOSED\\NEW (closed/new)\n");
  EXPECT_TRUE(fs::is_empty(drive / "closed"));
}

// Covers the gap between looking at a free name and putting the container there: a file that
// appears in between has to be kept, and the run reports the entry as not written.
TEST_F(MadeUpCommands, AFileThatTakesTheNameWhileTheContainerIsWrittenIsKept) {
  makeDisk({orvex::test::c64Programs()[0]});
  const fs::path binary = fs::path(ORVEX_BINARY_DIR) / "oxconv" / "oxconv";
  // The writer stops itself before its first write; another program then
  // puts its own file under the name, and the writer goes on.
  for (const std::string hook : {"stop-at-write=1", "no-tmpfile,stop-at-write=1"}) {
    SCOPED_TRACE(hook);
    // Empties out/ by hand and does not call startOver(), so that the disk image made before the
    // loop stays available for both hooks.
    fs::remove_all(root_ / "out");
    fs::create_directory(root_ / "out");
    // Starts the program in the background and polls /proc/$pid/stat, where the state letter
    // follows the name in parentheses, until it shows T for stopped. The poll gives up after 1000
    // sleeps of 0.01 s, about ten seconds, so a program that does not stop cannot hang the test.
    // Then the rival file is written, SIGCONT lets the program go on, and wait passes its exit
    // status to the shell.
    const std::string script =
        "cd " + shellQuoted(root_) + " && { HOME=" + shellQuoted(root_) + " ORVEX_DRIVES=C=" + shellQuoted(root_) +
        " ORVEX_TEST_WRITER=" + hook + " " + shellQuoted(binary) +
        " --all-entries disk.d64 out >io/stdout 2>io/stderr & pid=$!; n=0;"
        " until grep -q ') T ' /proc/$pid/stat 2>/dev/null || [ $n -ge 1000 ]; do sleep 0.01; n=$((n+1)); done;"
        " printf mine >out/FIRST.OVX; kill -CONT $pid; wait $pid; }";
    EXPECT_EQ(shell(script), 1);
    EXPECT_EQ(readHostFile(root_ / "out/FIRST.OVX"), "mine");
    EXPECT_NE(readHostFile(root_ / "io/stdout").find("not written: FIRST.OVX"), std::string::npos);
    EXPECT_NE(readHostFile(root_ / "io/stderr").find("oxconv: Not written: C:\\OUT\\FIRST.OVX"), std::string::npos)
        << readHostFile(root_ / "io/stderr");
    // One entry means that just the rival file is left, with no half-finished container beside it.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(root_ / "out")) ++files;
    EXPECT_EQ(files, 1u);
  }
}

// The image is given the very name its first entry would get. Even --force must not write over the
// source being read, but the second entry still gets its file.
TEST_F(MadeUpCommands, TheImageItselfAtAMadeUpNameIsNeverReplaced) {
  const auto& programs = orvex::test::c64Programs();
  makeDisk({programs[0], programs[1]});
  fs::rename(root_ / "disk.d64", root_ / "FIRST.OVX");
  const std::string image = readHostFile(root_ / "FIRST.OVX");
  // No output directory is given, so the containers go to the current directory, where the image
  // lies.
  const auto r = oxconv({"--all-entries", "FIRST.OVX", "--force"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.report, "oxconv: Source and destination are the same file: C:\\FIRST.OVX\n");
  EXPECT_EQ(readHostFile(root_ / "FIRST.OVX"), image);
  EXPECT_EQ(readHostFile(root_ / "SECOND.OVX").substr(254), programs[1]);
}

// Shows at the command what makeDirectory() does below it: one missing level is made, two are
// refused without leaving the upper one behind, and a plain file in the directory's place is
// reported as a missing path and kept.
TEST_F(MadeUpCommands, TheOutputDirectoryIsMadeWhenItsParentExists) {
  makeDisk({orvex::test::c64Programs()[0]});
  const auto made = oxconv({"--all-entries", "disk.d64", "fresh"});
  EXPECT_EQ(made.status, 0) << made.report;
  EXPECT_TRUE(fs::exists(root_ / "fresh/FIRST.OVX"));
  const auto deeper = oxconv({"--all-entries", "disk.d64", "none/deeper"});
  EXPECT_EQ(deeper.status, 1);
  EXPECT_NE(deeper.report.find("Path not found"), std::string::npos) << deeper.report;
  EXPECT_FALSE(fs::exists(root_ / "none"));
  writeHostFile(root_ / "plain", "a file");
  const auto onFile = oxconv({"--all-entries", "disk.d64", "plain"});
  EXPECT_EQ(onFile.status, 1);
  EXPECT_NE(onFile.report.find("Path not found"), std::string::npos) << onFile.report;
  EXPECT_EQ(readHostFile(root_ / "plain"), "a file");
}

TEST_F(MadeUpCommands, TheDefaultNameOfFromTextKeepsWhatIsThere) {
  const std::string text = "10 print \"hi\"\n";
  // The program --from-text makes of the text, for comparison.
  writeHostFile(root_ / "io/hello.txt", text);
  // Naming the output bypasses the rule for made-up names. The result is read into memory below,
  // because startOver() clears the drive before each case.
  ASSERT_EQ(oxconv({"--from-text", "io/hello.txt", "io/made.ovx"}).status, 0);
  const std::string made = readHostFile(root_ / "io/made.ovx");
  ASSERT_FALSE(made.empty());
  // The length is passed because the second byte is zero; without it the string would end after
  // the first.
  const std::string withCode = made + std::string("\xA9\x00\x60", 3);  // machine code after the BASIC end

  struct Case {
    std::string what;
    std::function<void(const fs::path&)> lay;
    int plainStatus;
    std::string words;  // in the report ("" for none)
    bool forceWrites;
    std::string spelling;  // of the file holding the program after a forced run
  };
  // Some of these functions hold references to made and withCode, so both have to live as long as
  // the table.
  const std::vector<Case> cases = {
      {"nothing there", [](const fs::path&) {}, 0, "", true, "hello.ovx"},
      {"the same program", [&](const fs::path& r) { writeHostFile(r / "hello.ovx", made); }, 0, "", true, "hello.ovx"},
      {"the program in upper case, with its machine code",
       [&](const fs::path& r) { writeHostFile(r / "HELLO.OVX", withCode); }, 1,
       std::string(oxconv::text::kTwinPrefix) + "HELLO.OVX" + std::string(oxconv::text::kTwinSuffix), true,
       "HELLO.OVX"},
      {"a link to a file outside", [](const fs::path& r) { link("victim/keep.txt", r / "hello.ovx"); }, 1,
       std::string(oxconv::text::kIsSymlink), true, "hello.ovx"},
      {"a dangling link", [](const fs::path& r) { link("victim/gone.ovx", r / "hello.ovx"); }, 1,
       std::string(oxconv::text::kIsSymlink), true, "hello.ovx"},
      {"a directory", [](const fs::path& r) { fs::create_directory(r / "hello.ovx"); }, 1,
       std::string(oxconv::text::kIsDirectory), false, ""},
  };
  for (const Case& c : cases) {
    for (const bool force : {false, true}) {
      SCOPED_TRACE(c.what + (force ? " with --force" : ""));
      startOver();
      writeHostFile(root_ / "hello.txt", text);
      c.lay(root_);
      const auto before = snapshot(root_);
      std::vector<std::string> arguments = {"--from-text", "hello.txt"};
      if (force) arguments.emplace_back("--force");
      const auto r = oxconv(arguments);
      // True as well when the same program already stands there and nothing needs changing, since
      // what is then expected of the file and the status is the same.
      const bool writes = force ? c.forceWrites : c.plainStatus == 0;
      EXPECT_EQ(r.status, writes ? 0 : 1) << r.report;
      if (!c.words.empty() && !writes) {
        // The made-up name keeps the lower case of hello.txt in the report, unlike the upper-case
        // names made from disk entries.
        EXPECT_EQ(r.report,
                  "oxconv: " + std::string(oxconv::text::kNotWrittenReport) + "C:\\hello.ovx" + c.words + "\n");
        EXPECT_EQ(snapshot(root_), before);
      }
      if (writes) {
        const fs::path at = root_ / c.spelling;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at)));
        EXPECT_EQ(readHostFile(at), made);
        // Whichever spelling holds the program, the other must be absent: after a forced run over
        // HELLO.OVX no hello.ovx may have appeared next to it.
        EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / (c.spelling == "hello.ovx" ? "HELLO.OVX" : "hello.ovx"))));
      }
      EXPECT_EQ(readHostFile(root_ / "victim/keep.txt"), "kept outside");
      EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "victim/gone.ovx")));
    }
  }
  // A program named by the user is replaced, as it always was.
  startOver();
  writeHostFile(root_ / "hello.txt", text);
  writeHostFile(root_ / "HELLO.OVX", withCode);
  // The same file that blocked the default name above is replaced here without --force, because
  // the user typed the name.
  const auto named = oxconv({"--from-text", "hello.txt", "HELLO.OVX"});
  EXPECT_EQ(named.status, 0) << named.report;
  EXPECT_EQ(readHostFile(root_ / "HELLO.OVX"), made);
}

}  // namespace

// In the image forms too a switch word is never a file name: "/?" shows the
// help screen, "/N" and "/N:NAME" are refused before anything is read or
// made; after "--" the word is a name again.
TEST_F(MadeUpCommands, SwitchWordsAreNeverTheDirectoryOrTheImage) {
  makeDisk({orvex::test::c64Programs()[0]});
  writeHostFile(root_ / "io/one.prg", orvex::test::c64Programs()[0]);
  const std::string screen = oxconv({"/?"}).output;
  ASSERT_FALSE(screen.empty());
  // Collects names without contents, in the map's sorted order, so two lists can be compared
  // directly. A directory made from a switch word, or a new.d64, would show up as an extra name.
  const auto names = [this] {
    std::vector<std::string> all;
    for (const auto& [name, bytes] : snapshot(root_)) all.push_back(name);
    return all;
  };
  // Status 2 stands for a refused command line, as against the 1 of a failed write in the tests
  // above. Both spellings of the letter and several positions are tried, as the switch must be
  // recognised before, between and after the names.
  const struct {
    std::vector<std::string> words;
    int status;
    std::string_view refused;  // the word the report names ("" for the help screen)
  } cases[] = {
      {{"--all-entries", "disk.d64", "/N:X"}, 2, "/N:X"},
      {{"--all-entries", "disk.d64", "/n:x"}, 2, "/n:x"},
      {{"--all-entries", "disk.d64", "/N"}, 2, "/N"},
      {{"--all-entries", "/N:X", "disk.d64"}, 2, "/N:X"},
      {{"--all-entries", "disk.d64", "/?"}, 0, ""},
      {{"--to-image", "/N:X.d64", "io/one.prg"}, 2, "/N:X.d64"},
      {{"--to-image", "new.d64", "io/one.prg", "/N"}, 2, "/N"},
      {{"--to-image", "new.d64", "/?", "io/one.prg"}, 0, ""},
  };
  const std::vector<std::string> before = names();
  for (const auto& c : cases) {
    // Reads the second and third word, so every row needs at least three.
    SCOPED_TRACE(c.words[1] + " " + c.words[2]);
    const auto r = oxconv(c.words);
    EXPECT_EQ(r.status, c.status) << r.report;
    EXPECT_EQ(names(), before);
    if (c.refused.empty()) {
      // The help screen has to come out exactly as it does for "/?" alone, whatever image
      // arguments surround the switch.
      EXPECT_EQ(r.output, screen);
    } else {
      EXPECT_NE(r.report.find(c.refused), std::string::npos) << r.report;
    }
  }
  const auto named = oxconv({"--all-entries", "disk.d64", "--", "/N:X"});
  EXPECT_EQ(named.status, 0) << named.report;
  // The slash is left out here because joining a path that begins with one would discard root_.
  // The directory is expected on the drive under the name N:X.
  EXPECT_TRUE(fs::exists(root_ / "N:X/FIRST.OVX"));
}
