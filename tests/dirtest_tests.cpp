// isDirectoryPath on a scratch drive C: and a second drive D: whose roots
// hold files before any directory.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "platform/dos/dirtest.h"
#include "platform/dos/dos.h"
#include "tests/scratch_drive.h"

namespace {

namespace fs = std::filesystem;

// Checks dos::isDirectoryPath against real files and directories mounted as drives C: and D:, with
// C:\C64 current. The fixture builds the same small tree before each test, using touch for the
// entries that must be files. A table of paths then covers roots, relative paths, links, files,
// missing names, wildcards and unmounted drives. Two further tests cover forward slashes and the
// rule that asking changes neither the current directory nor the drive.
void touch(const fs::path& path) { orvex::test::writeHostFile(path, "x"); }

// C: and D: on a scratch directory, C:\C64 current.
class DirectoryTest : public orvex::test::ScratchDrive {
 protected:
  DirectoryTest()
      : ScratchDrive({.prefix = "dirtest", .drives = {{'C', "c"}, {'D', "d"}}, .workingDirectory = "c/C64"}) {}
  void SetUp() override {
    ScratchDrive::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it is checked here
    // before the drive roots are used.
    if (HasFatalFailure()) return;
    const fs::path c = driveRoot('C'), d = driveRoot('D');
    // Files sort before the directories in both roots: "0..." < "C64" < "GAMES".
    touch(c / "0FIRST.TXT");
    fs::create_directories(c / "C64" / "GAMES");
    touch(c / "C64" / "GAME.OVX");
    // A symbolic link to a directory has to count as a directory.
    fs::create_directory_symlink(c / "C64", c / "LINK");
    touch(d / "0FIRST.TXT");
    // D: holds nothing but files, so its root must be recognised without finding any directory in
    // it.
    touch(d / "ONLY.TXT");
  }
};

struct PathCase {
  const char* path;
  bool directory;
};

// DirectoryTest is already a test class, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class IsDirectoryPath : public DirectoryTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(IsDirectoryPath, TellsExistingDirectories) {
  EXPECT_EQ(dos::isDirectoryPath(GetParam().path), GetParam().directory) << GetParam().path;
}

// Relative paths start at C:\C64: "GAMES" is found there, ".." is the root, and "..\.." stays at
// the root. A trailing backslash does not make a file a directory, and "\C6?" is false although
// the pattern would match C64.
INSTANTIATE_TEST_SUITE_P(Cases, IsDirectoryPath,
                         ::testing::Values(PathCase{"\\", true}, PathCase{"/", true},
                                           // Roots whose first entry is a file are directories all the same.
                                           PathCase{"C:\\", true}, PathCase{"C:", true}, PathCase{"D:", true},
                                           PathCase{"D:\\", true}, PathCase{"..", true}, PathCase{"..\\..", true},
                                           PathCase{"\\C64", true}, PathCase{"C:\\C64", true}, PathCase{"C:/C64", true},
                                           PathCase{"\\C64\\", true}, PathCase{"/C64/GAMES/", true},
                                           PathCase{"\\c64\\games", true}, PathCase{"GAMES", true}, PathCase{".", true},
                                           PathCase{"\\LINK", true}, PathCase{"\\C64\\GAMES\\..", true},
                                           // Files, missing paths, wildcards and drives that are not mounted.
                                           PathCase{"\\C64\\GAME.OVX", false}, PathCase{"GAME.OVX", false},
                                           PathCase{"\\0FIRST.TXT", false}, PathCase{"D:\\ONLY.TXT", false},
                                           PathCase{"\\MISSING", false}, PathCase{"\\MISSING\\", false},
                                           PathCase{"\\C64\\GAME.OVX\\", false}, PathCase{"\\C6?", false},
                                           PathCase{"\\C*", false}, PathCase{"Q:\\", false}, PathCase{"Q:", false}),
                         [](const auto& info) {
                           // The index keeps names unique: "\" and "/" both turn into "_", giving
                           // "0__" and "1__".
                           std::string name = std::to_string(info.index) + "_";
                           for (const char* p = info.param.path; *p != 0; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST_F(DirectoryTest, SlashesSeparateAsBackslashesDo) {
  EXPECT_TRUE(dos::isDirectoryPath("C:/C64/GAMES"));
  EXPECT_FALSE(dos::isDirectoryPath("/C64/GAME.OVX"));
}

TEST_F(DirectoryTest, ChangesNeitherDirectoryNorDrive) {
  std::string before;
  ASSERT_EQ(dos::currentDirectory(0, before), dos::ok);
  const int drive = dos::currentDrive();
  // Another drive, the root, a child, the parent and a missing path: a check that worked by
  // changing directory would leave a trace with at least one of them.
  for (const char* path : {"D:", "\\", "GAMES", "..", "\\MISSING"}) dos::isDirectoryPath(path);
  std::string after;
  ASSERT_EQ(dos::currentDirectory(0, after), dos::ok);
  EXPECT_EQ(after, before);
  EXPECT_EQ(dos::currentDrive(), drive);
  // The host process's own directory must stay put too. canonical resolves links in the scratch
  // path, so that both sides are spelt alike.
  EXPECT_EQ(fs::current_path(), fs::canonical(driveRoot('C') / "C64"));
}

}  // namespace
