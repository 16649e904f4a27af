// What a one-file conversion looks up on the host: only the directories its
// names lie in, whatever lies above the working directory, and the same
// failure reports as ever, whose DOS paths are made only for the report.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "oxconv/command.h"
#include "oxconv/convert.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_testing.h"
#include "platform/names/cp437.h"
#include "platform/names/dir_cache.h"
#include "platform/program/program.h"
#include "platform/screen/console_testing.h"
#include "tests/scratch_drive.h"

namespace {

using orvex::test::endingOf;
using orvex::test::readHostFile;
using orvex::test::writeHostFile;

// The working directory lies deep below C:'s root, under names that need aliases.
constexpr std::string_view kWorkingDirectory = "drive/Long Directory Name/sub/deeper/Another Long One/work";
constexpr std::string_view kWorkingDos = "C:\\LONGDI~1\\SUB\\DEEPER\\ANOTHE~1\\WORK";

class DeepWorkingDirectory : public orvex::test::ScratchDrive {
 protected:
  DeepWorkingDirectory()
      : orvex::test::ScratchDrive(
            {.prefix = "lookup-test", .drives = {{'C', "drive"}}, .workingDirectory = std::string(kWorkingDirectory)}) {
  }

  void SetUp() override {
    orvex::test::ScratchDrive::SetUp();
    if (HasFatalFailure()) return;
    work = root_ / kWorkingDirectory;
    writeHostFile(work / "SRC.PRG", "\x01\x08" + std::string(3000, 'A'));
    console::captureStandardOutput(&captured);
  }

  void TearDown() override {
    console::captureStandardOutput(nullptr);
    orvex::test::ScratchDrive::TearDown();
  }

  // The failure report of an in-process run on a command tail, "" when it converted.
  std::string reportOf(std::string_view tail) {
    oxconv::ConversionSettings settings;
    const auto ending = endingOf([&] { oxconv::runConverter(tail, settings); });
    return ending ? ending->report : std::string();
  }

  orvex::test::fs::path work;
  std::string captured;
};

TEST_F(DeepWorkingDirectory, OneFileConversionReadsOnlyTheWorkingDirectory) {
  const std::uint64_t before = dos::detail::directoryReads();
  EXPECT_EQ(reportOf("SRC.PRG DST.OVX"), "");
  // The working directory, read again at most once for each lookup that must
  // see every name (the size search, the new destination) while it is young;
  // none of the five directories above it.
  const std::uint64_t reads = dos::detail::directoryReads() - before;
  EXPECT_GE(reads, 1u);
  EXPECT_LE(reads, 3u);
  EXPECT_EQ(readHostFile(work / "DST.OVX").size(), 254u + 3002u);
}

TEST_F(DeepWorkingDirectory, ReportsNameTheFullDosPathAsBefore) {
  writeHostFile(work / "RO.OVX", "old");
  ASSERT_EQ(chmod((work / "RO.OVX").c_str(), 0444), 0);
  writeHostFile(work.parent_path() / "Up Here.prg", "\x01\x08");
  struct Case {
    const char* tail;
    std::string report;
  };
  const std::string at(kWorkingDos);
  const std::string up = at.substr(0, at.rfind('\\'));
  const std::vector<Case> cases = {
      {"MISSING.PRG X.OVX", "File not found: " + at + "\\MISSING.PRG"},
      {"SRC.PRG RO.OVX", "Access denied: " + at + "\\RO.OVX"},
      {"SRC.PRG NODIR\\X.OVX", "Path not found: " + at + "\\NODIR\\X.OVX"},
      {"SRC.PRG ..\\..\\NODIR\\X.OVX", "Path not found: " + up.substr(0, up.rfind('\\')) + "\\NODIR\\X.OVX"},
      {"..\\MISSING.PRG X.OVX", "File not found: " + up + "\\MISSING.PRG"},
      {"SRC.PRG SRC.PRG", "Source and destination are the same file: " + at + "\\SRC.PRG"},
      {"SRC.PRG ..", "Access denied: " + up},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.tail);
    EXPECT_EQ(reportOf(k.tail), k.report);
  }
  // The directory above holds a long name: its alias comes out the same.
  EXPECT_EQ(reportOf("..\\UPHERE~1.PRG ..\\..\\NODIR\\X.OVX"),
            "Path not found: " + up.substr(0, up.rfind('\\')) + "\\NODIR\\X.OVX");
}

TEST_F(DeepWorkingDirectory, OpenFileKeepsTheDosPathItWasOpenedUnder) {
  dos::File f;
  ASSERT_EQ(dos::open(f, "SRC.PRG", dos::OpenMode::readOnly), dos::ok);
  // Made only when asked for, from where the file was opened, not from where the program is now.
  ASSERT_EQ(dos::changeDirectory("C:\\"), dos::ok);
  EXPECT_EQ(f.dosPath(), std::string(kWorkingDos) + "\\SRC.PRG");
  EXPECT_EQ(dos::close(f), dos::ok);
  dos::File root;
  ASSERT_EQ(dos::createTemporary(root, "NEW.OVX", ""), dos::ok);
  EXPECT_EQ(root.dosPath(), "C:\\NEW.OVX");
  dos::discardTemporary(root);
}

TEST_F(DeepWorkingDirectory, ExistingReadOnlyFileOpensForReadingOnly) {
  ASSERT_EQ(chmod((work / "SRC.PRG").c_str(), 0444), 0);
  dos::File f;
  ASSERT_EQ(dos::open(f, "SRC.PRG", dos::OpenMode::existing), dos::ok);
  EXPECT_FALSE(dos::testing::isWritable(f));
  unsigned char bytes[3] = {};
  EXPECT_EQ(dos::readAt(f, 1, bytes, 3), dos::ok);
  EXPECT_EQ(std::string(bytes, bytes + 3), std::string("\x01\x08", 2) + "A");
  EXPECT_EQ(dos::writeAt(f, 1, bytes, 3), dos::accessDenied);
  EXPECT_EQ(dos::close(f), dos::ok);
}

// A new file written in small pieces, in order and not, as a conversion and
// the export write them: every byte lands, however the write-behind block grows.
TEST_F(DeepWorkingDirectory, SmallWritesOfAGrowingFileAllLand) {
  struct Piece {
    std::int64_t position;
    std::size_t length;
  };
  std::vector<Piece> pieces;
  for (std::int64_t p = 1; p < 300'000; p += 254) pieces.push_back({p, 254});
  pieces.push_back({5, 3});             // back into the first block
  pieces.push_back({400'001, 10});      // past a gap
  pieces.push_back({299'990, 20'000});  // over the end of what is written
  dos::File f;
  ASSERT_EQ(dos::createTemporary(f, "BIG.BIN", ""), dos::ok);
  std::string expected;
  unsigned char next = 0;
  for (const Piece& piece : pieces) {
    std::string bytes(piece.length, '\0');
    for (char& c : bytes) c = static_cast<char>(next++);
    ASSERT_EQ(dos::writeAt(f, piece.position, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
              dos::ok);
    const auto at = static_cast<std::size_t>(piece.position - 1);
    if (expected.size() < at + bytes.size()) expected.resize(at + bytes.size(), '\0');
    expected.replace(at, bytes.size(), bytes);
  }
  ASSERT_EQ(dos::commitTemporary(f), dos::ok);
  EXPECT_TRUE(readHostFile(work / "BIG.BIN") == expected);
}

// ------------------------------------------------- relative host paths ---

// The command tail the converter makes of these words.
std::string tailOf(std::vector<std::string> words) {
  std::vector<char*> argv{const_cast<char*>("oxconv")};
  for (std::string& word : words) argv.push_back(word.data());
  return dos::commandTail(static_cast<int>(argv.size()), argv.data(), oxconv::isSwitchWord);
}

TEST_F(DeepWorkingDirectory, RelativeHostPathsKeepARelativeDosForm) {
  const orvex::test::fs::path above = work.parent_path();  // "Another Long One"
  orvex::test::fs::create_directories(above / "small");
  orvex::test::fs::create_directories(work / "out");
  writeHostFile(above / "small" / "p1.prg", "\x01\x08x");
  orvex::test::fs::create_directory_symlink("../small", work / "link");
  const std::string at(kWorkingDos);
  struct Case {
    std::string word;
    std::string tail;
  };
  const std::vector<Case> cases = {
      {"../small/p1.prg", "..\\SMALL\\P1.PRG"},
      {"./SRC.PRG", "SRC.PRG"},
      {"out/new.ovx", "OUT\\new.ovx"},
      {"../../Another Long One/work/./SRC.PRG", "..\\..\\ANOTHE~1\\WORK\\SRC.PRG"},
      {"link/p1.prg", "LINK\\P1.PRG"},  // a link followed forward: the same file either way
      {"./nothere/x.prg", "NOTHERE\\X.PRG"},
      // ".." after a link climbs from the link's target on the host, on the text in DOS.
      {"link/../work/SRC.PRG", at + "\\SRC.PRG"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.word);
    EXPECT_EQ(tailOf({k.word}), k.tail);
  }
  // Out of the drive's root, which no DOS path can leave, onto no drive (no Z: here).
  const auto ending = endingOf([] { tailOf({"../../../../../../x/y.prg"}); });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->report, "Path not found: ../../../../../../x/y.prg");
}

TEST_F(DeepWorkingDirectory, RelativeHostPathsReadOnlyTheDirectoriesTheirNamesLieIn) {
  const orvex::test::fs::path above = work.parent_path();
  orvex::test::fs::create_directories(above / "small");
  orvex::test::fs::create_directories(work / "out");
  writeHostFile(above / "small" / "p1.prg", "\x01\x08" + std::string(2000, 'A'));
  // Settled, as a user's collection is: no directory is young and read twice.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  dos::detail::forgetAllDirectories();
  const std::uint64_t before = dos::detail::directoryReads();
  const std::string tail = tailOf({"../small/p1.prg", "out/p1.ovx"});
  EXPECT_EQ(tail, "..\\SMALL\\P1.PRG OUT\\p1.ovx");
  // The directory above (for SMALL), small (for P1.PRG), the working
  // directory (for OUT): none of the five from the drive's root down.
  EXPECT_EQ(dos::detail::directoryReads() - before, 3u);
  EXPECT_EQ(reportOf(tail), "");
  EXPECT_EQ(dos::detail::directoryReads() - before, 4u);  // and out, for the new file
  EXPECT_EQ(readHostFile(work / "out" / "p1.ovx").size(), 254u + 2000u + 2u);
  EXPECT_NE(captured.find("Converting Unknown file to OVX format."), std::string::npos) << captured;
}

// Reports name a host path as typed beside its DOS form.
TEST_F(DeepWorkingDirectory, ReportsOfHostPathsNameWhatWasTyped) {
  const std::string at(kWorkingDos);
  // A name typed the DOS way is named as before.
  EXPECT_EQ(reportOf(tailOf({"NOTHERE.PRG", "x.ovx"})), "File not found: " + at + "\\NOTHERE.PRG");
  EXPECT_EQ(reportOf(tailOf({"./nothere.prg", "x.ovx"})), "File not found: " + at + "\\NOTHERE.PRG (./nothere.prg)");
  EXPECT_EQ(reportOf(tailOf({"SRC.PRG", "./nodir/x.ovx"})), "Path not found: " + at + "\\NODIR\\X.OVX (./nodir/x.ovx)");
}

}  // namespace
