#pragma once
// Scratch drives for tests: a fresh temporary directory mounted as DOS drives
// and made the working directory for the length of one test, plus the host
// file helpers that tests use to lay out and read back what is on them.
//
//   #include "tests/scratch_drive.h"
//
//   // C: is a new temporary directory, and the working directory.
//   class OnDrive : public orvex::test::ScratchDrive {};
//   TEST_F(OnDrive, ...) { orvex::test::writeHostFile(root_ / "GAME.OVX", bytes); ... }
//
//   // C: with a directory C64 in it.
//   class InC64 : public orvex::test::ScratchDrive {
//    protected:
//     InC64() : ScratchDrive({.prefix = "in-c64", .directories = {"C64"}}) {}
//   };
//
//   // C: and D: below it, C:\WORK current, TZ=UTC.
//   class Listing : public orvex::test::ScratchDrive {
//    protected:
//     Listing() : ScratchDrive({.prefix = "listing", .drives = {{'C', "c"}, {'D', "d"}},
//                               .workingDirectory = "c/WORK", .utc = true}) {}
//   };
//
// TearDown puts back the working directory, the mount table and TZ, and
// removes the scratch directory; it may be called and followed by SetUp again
// within a test to start over on an empty drive.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/program/program.h"

namespace orvex::test {

namespace fs = std::filesystem;

// ------------------------------------------------------------ host files ---

// The bytes of a host file; "" when it cannot be read.
std::string readHostFile(const fs::path& path);

// Writes (replaces) a host file; a file that cannot be written fails the test.
// The directory must exist.
void writeHostFile(const fs::path& path, std::string_view bytes);
void writeHostFile(const fs::path& path, std::span<const unsigned char> bytes);

// Compares `actual` with the golden file tests/golden/<name> of the source
// tree, naming the first line that differs; with ORVEX_UPDATE_GOLDEN=1 in the
// environment it writes the golden file first (its directory is made).
void expectGoldenFile(std::string_view name, std::string_view actual);

// The text with every "V" + version number of the suite written as
// "V<version>", so that golden files outlast a new version.
std::string withoutVersion(std::string text);

// A moment in UTC, to the second.
struct UtcTime {
  int year, month, day, hour, minute;
  int second = 0;
};

// Sets the modification (and access) time of a host file or directory.
void setModificationTime(const fs::path& path, UtcTime when);

// A container: the header as the converter writes it (load address, data
// length and name) with another type byte, the load address again, then
// `data`. `length` is what the header claims, whatever `data` holds.
std::string containerBytes(std::string_view name, unsigned char type, std::int32_t length, std::string_view data,
                           std::uint16_t loadAddress = 0x0801);

// How a run of a built program ended.
struct ProgramRun {
  int status = 0;      // exit status, 128 + signal when killed
  std::string output;  // standard output
  std::string report;  // standard error
};

// Runs a built program in `drive` with drive C: mounted on it and HOME set to
// it, standard input from `input`. `io` (made when missing) keeps the three
// streams' files. `limitBlocks` sets `ulimit -f` (512-byte blocks) first.
ProgramRun runBuiltProgram(const fs::path& binary, const std::vector<std::string>& arguments, const fs::path& drive,
                           const fs::path& io, std::string_view input = "",
                           std::optional<int> limitBlocks = std::nullopt);

// Everything below a directory by its relative path: a file's bytes, "<dir>"
// for a directory, "-> target" for a symbolic link (never followed).
std::map<std::string, std::string> treeSnapshot(const fs::path& root);

// ------------------------------------------------- scratch directories ---

// A new empty directory in the temporary directory, named `prefix`-XXXXXX;
// empty when none could be made.
fs::path makeScratchDirectory(std::string_view prefix);

// Removes a scratch directory and all in it, giving every file and directory
// its owner's permissions back first so that none stays behind. An empty path
// is left alone; failures are ignored (it is clean-up).
void removeScratchDirectory(const fs::path& path);

// -------------------------------------------------------- the fixture ---

// One drive of a scratch layout.
struct ScratchMount {
  char letter;            // drive letter, upper case
  std::string directory;  // below the scratch directory; "" for the scratch directory itself
};

// What a ScratchDrive fixture builds.
struct ScratchLayout {
  std::string prefix = "orvex-test";               // start of the temporary directory's name
  std::vector<ScratchMount> drives = {{'C', ""}};  // mounted in SetUp, each directory made first
  std::vector<std::string> directories = {};       // below the scratch directory, made before the mount
  std::string workingDirectory = "";               // below the scratch directory, made and made current
  bool utc = false;                                // TZ=UTC during the test, so that dates are stable
};

// A gtest fixture base that builds the layout in SetUp and takes it all away
// in TearDown. A fixture that overrides SetUp or TearDown calls these first
// (SetUp) or last (TearDown).
class ScratchDrive : public ::testing::Test {
 protected:
  explicit ScratchDrive(ScratchLayout layout = {});

  void SetUp() override;
  void TearDown() override;

  // The host directory that drive `letter` stands for.
  fs::path driveRoot(char letter = 'C') const;

  // Mounts the layout's drives again, as SetUp does (after a test has rebuilt a drive).
  void mountScratchDrives() const;

  // runBuiltProgram for a permission case. When the tests run as root (CI),
  // whom no permission stops, the program runs as the unprivileged user
  // nobody from a copy in `io`: the scratch directory, the way down to
  // `drive` and `io` are opened to others, `drive` for writing too. `drive`
  // and `io` lie below the scratch directory.
  ProgramRun runBuiltProgramUnprivileged(const fs::path& binary, const std::vector<std::string>& arguments,
                                         const fs::path& drive, const fs::path& io, std::string_view input = "") const;

  const ScratchLayout layout_;
  fs::path root_;      // the scratch directory; empty outside SetUp..TearDown
  fs::path previous_;  // the working directory before SetUp

 private:
  std::vector<dos::Mount> previousMounts_;  // the mount table before SetUp
  std::optional<std::string> previousTz_;   // TZ before SetUp, when it was set
  bool tzChanged_ = false;                  // TZ was set by SetUp and is to be put back
};

// Runs a piece of a program: its ending when it ended the program (a failure
// report or endProgram), nothing when it returned.
template <class Body>
std::optional<dos::ProgramExit> endingOf(Body&& body) {
  try {
    body();
  } catch (const dos::ProgramExit& exit) {
    return exit;
  }
  return std::nullopt;
}

}  // namespace orvex::test
