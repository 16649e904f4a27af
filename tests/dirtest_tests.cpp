// isDirectoryPath on a scratch drive C: and a second drive D: whose roots
// hold files before any directory.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/dirtest.h"
#include "platform/dos.h"

namespace {

namespace fs = std::filesystem;

fs::path makeTemporaryDirectory() {
  std::string pattern = (fs::temp_directory_path() / "dirtest-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

void touch(const fs::path& path) { std::ofstream(path) << "x"; }

class DirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    c_ = makeTemporaryDirectory();
    d_ = makeTemporaryDirectory();
    ASSERT_FALSE(c_.empty());
    ASSERT_FALSE(d_.empty());
    // Files sort before the directories in both roots: "0..." < "C64" < "GAMES".
    touch(c_ / "0FIRST.TXT");
    fs::create_directories(c_ / "C64" / "GAMES");
    touch(c_ / "C64" / "GAME.OVX");
    fs::create_directory_symlink(c_ / "C64", c_ / "LINK");
    touch(d_ / "0FIRST.TXT");
    touch(d_ / "ONLY.TXT");
    fs::current_path(c_ / "C64");
    dos::mountDrives({{'C', c_.string()}, {'D', d_.string()}});
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(c_);
    fs::remove_all(d_);
  }
  fs::path previous_, c_, d_;
};

struct PathCase {
  const char* path;
  bool directory;
};

class IsDirectoryPath : public DirectoryTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(IsDirectoryPath, TellsExistingDirectories) {
  std::string path = GetParam().path;
  EXPECT_EQ(common::isDirectoryPath(path), GetParam().directory) << GetParam().path;
}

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
                           std::string name = std::to_string(info.index) + "_";
                           for (const char* p = info.param.path; *p != 0; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST_F(DirectoryTest, TurnsSlashesIntoBackslashesInTheTextItIsGiven) {
  std::string path = "C:/C64/GAMES";
  EXPECT_TRUE(common::isDirectoryPath(path));
  EXPECT_EQ(path, "C:\\C64\\GAMES");
  std::string file = "/C64/GAME.OVX";
  EXPECT_FALSE(common::isDirectoryPath(file));
  EXPECT_EQ(file, "\\C64\\GAME.OVX");
}

TEST_F(DirectoryTest, ChangesNeitherDirectoryNorDrive) {
  std::string before;
  ASSERT_EQ(dos::currentDirectory(0, before), dos::ok);
  const int drive = dos::currentDrive();
  for (const char* path : {"D:", "\\", "GAMES", "..", "\\MISSING"}) {
    std::string copy = path;
    common::isDirectoryPath(copy);
  }
  std::string after;
  ASSERT_EQ(dos::currentDirectory(0, after), dos::ok);
  EXPECT_EQ(after, before);
  EXPECT_EQ(dos::currentDrive(), drive);
  EXPECT_EQ(fs::current_path(), fs::canonical(c_ / "C64"));
}

}  // namespace
