// The three built programs started as a user starts them: argument words,
// ORVEX_DRIVES, missing host paths, unreadable files, paths longer than the
// host allows and a full standard output. Permission cases run as an
// unprivileged user (nobody) when the tests run as root, as in CI.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/scratch_drive.h"

namespace {

namespace fs = std::filesystem;
using orvex::test::readHostFile;
using orvex::test::treeSnapshot;
using orvex::test::writeHostFile;
using namespace std::string_literals;

constexpr uid_t kNobody = 65534;

struct Outcome {
  int status = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
};

// One start of a program.
struct Start {
  std::string program;                        // "oxconv", "oxlist" or "diskmon"
  std::vector<std::string> arguments;         // as the shell hands them over
  std::vector<std::string> environment = {};  // beside HOME, TZ and PATH
  bool unprivileged = false;                  // as nobody when the tests run as root
  std::string standardOutput = "";            // a host file to write it to ("/dev/full"); captured when empty
};

// C: is `c` in a scratch directory whose name is a DOS name of its own, so
// that paths outside C: have a DOS path on Z: that no other test can shift.
class CommandLine : public orvex::test::ScratchDrive {
 protected:
  CommandLine()
      : ScratchDrive({.prefix = "c", .drives = {{'C', "c"}}, .directories = {"io"}, .workingDirectory = "c"}) {}

  void SetUp() override {
    ScratchDrive::SetUp();
    if (HasFatalFailure()) return;
    c = driveRoot('C');
    // Nobody may enter the scratch directory and write on C:, so that a
    // permission case fails on the one file it is about.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(c, fs::perms::all);
  }

  // The programs, copied where nobody can start them (the build tree may lie in a private home).
  fs::path binary(const std::string& program) {
    const fs::path copy = root_ / "bin" / program;
    if (!fs::exists(copy)) {
      fs::create_directories(copy.parent_path());
      fs::permissions(copy.parent_path(), fs::perms::all);
      fs::copy_file(fs::path(ORVEX_BINARY_DIR) / program / program, copy);
    }
    return copy;
  }

  // The DOS path of a scratch host path on Z:, as every program shows it.
  std::string onZ(const std::string& below) const {
    std::string path = "Z:" + root_.string() + "/" + below;
    for (char& ch : path) ch = ch == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return path;
  }

  Outcome run(const Start& start, const fs::path& directory) {
    const fs::path program = binary(start.program);
    const fs::path out = start.standardOutput.empty() ? root_ / "io" / "stdout" : fs::path(start.standardOutput);
    const fs::path err = root_ / "io" / "stderr";
    std::vector<std::string> words;
    if (start.unprivileged && geteuid() == 0)
      words = {"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
               "--clear-groups"};
    words.push_back(program.string());
    words.insert(words.end(), start.arguments.begin(), start.arguments.end());
    std::vector<std::string> environment = {"HOME=" + c.string(), "TZ=UTC", "PATH=/usr/bin:/bin"};
    environment.insert(environment.end(), start.environment.begin(), start.environment.end());
    // A later HOME replaces the first.
    for (std::size_t i = 3; i < environment.size(); ++i)
      if (environment[i].starts_with("HOME=")) environment[0] = environment[i];

    const pid_t pid = fork();
    if (pid == 0) {
      setsid();  // no terminal: nothing may wait for a key
      const int in = ::open("/dev/null", O_RDONLY);
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || o < 0 || e < 0) _exit(125);
      dup2(in, 0);
      dup2(o, 1);
      dup2(e, 2);
      // Step by step: the directory may lie deeper than one path can name.
      for (const fs::path& part : directory)
        if (chdir(part.c_str()) != 0) _exit(126);
      std::vector<char*> argv, envp;
      for (auto& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      for (auto& v : environment) envp.push_back(v.data());
      envp.push_back(nullptr);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    if (start.standardOutput.empty()) outcome.output = readHostFile(out);
    outcome.errors = readHostFile(err);
    return outcome;
  }

  Outcome run(const Start& start) { return run(start, c); }

  fs::path c;
};

const std::string kNoMatchEnd = "  No matching Files or DOSPaths found.\n\n\r";

// ------------------------------------------------------ one word each ---

TEST_F(CommandLine, ASwitchWithASpaceStaysOneWord) {
  writeHostFile(c / "game.prg",
                "\x01\x08"
                "data"s);
  writeHostFile(c / "GAME", "kept");
  struct Case {
    std::vector<std::string> arguments;
    std::string destination;
    std::string name;  // the extended name in the container
  };
  const std::vector<Case> cases = {
      {{"game.prg", "/N:MY GAME", "b.ovx"}, "b.ovx", "MY GAME"},
      {{"/n:Two  Spaces", "game.prg", "c.ovx"}, "c.ovx", "TWO  SPACES"},
      {{"game.prg", "/N:\"MY GAME\"", "d.ovx"}, "d.ovx", "MY GAME"},  // quoted the DOS way
      {{"game.prg", "new game.ovx"}, "new game.ovx", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.destination);
    const Outcome o = run({"oxconv", k.arguments});
    ASSERT_EQ(o.status, 0) << o.errors;
    const std::string made = readHostFile(c / k.destination);
    ASSERT_EQ(made.size(), 254u + 6u);
    if (!k.name.empty()) {
      EXPECT_EQ(made.substr(31, k.name.size() + 1), k.name + '\0');
    }
  }
  EXPECT_EQ(readHostFile(c / "GAME"), "kept");
  EXPECT_FALSE(fs::exists(c / "MY"));
}

TEST_F(CommandLine, MoreThanTwoFileNamesAreRefusedBeforeAnythingIsWritten) {
  for (const char* name : {"a.prg", "b.prg", "c.prg"}) writeHostFile(c / name, "\x01\x08"s + name);
  const auto before = treeSnapshot(c);
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"a.prg", "b.prg", "c.prg"},
                                                    {"a.prg", "b.prg", "c.prg", "/N:X"},
                                                    {"/n", "a.prg", "b.prg", "x.ovx"}}) {
    SCOPED_TRACE(arguments.back());
    const Outcome o = run({"oxconv", arguments});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.errors, "oxconv: Too many file names\n");
    EXPECT_EQ(o.output, "");
    EXPECT_EQ(treeSnapshot(c), before);
  }
  // Two names still convert, as they always did.
  EXPECT_EQ(run({"oxconv", {"a.prg", "b.ovx"}}).status, 0);
}

TEST_F(CommandLine, ListerListsAndNamesTheWordsItIgnored) {
  writeHostFile(c / "A.OVX", "x");
  writeHostFile(c / "B.OVX", "y");
  const std::string notice =
      "oxlist: further words ignored, from B.OVX on; a DOS pattern must be quoted, as in oxlist '*.OVX'\n";
  const Outcome spread = run({"oxlist", {"A.OVX", "B.OVX"}});
  EXPECT_EQ(spread.status, 0);
  EXPECT_EQ(spread.errors, notice);
  EXPECT_NE(spread.output.find("\n\rA.OVX "), std::string::npos);
  EXPECT_EQ(spread.output.find("\n\rB.OVX "), std::string::npos);
  EXPECT_NE(spread.output.find("         1 File  "), std::string::npos);

  const Outcome quoted = run({"oxlist", {"*.OVX", "/C"}});
  EXPECT_EQ(quoted.status, 0);
  EXPECT_EQ(quoted.errors, "");
  EXPECT_EQ(run({"oxlist", {"/?", "B.OVX"}}).errors, "");  // the help screen looks at nothing after it
}

// -------------------------------------------------- missing host paths ---

TEST_F(CommandLine, MissingHostPathsAreReportedOnTheDriveThatHoldsThem) {
  struct Case {
    Start start;
    std::string report;
  };
  const std::string outside = (root_ / "nope").string();
  const std::vector<Case> cases = {
      {{"oxlist", {outside + "/dir"}}, "oxlist: Path not found: " + onZ("NOPE/DIR") + " (" + outside + "/dir)"},
      {{"oxlist", {(c / "nope/dir").string(), "/P"}},
       "oxlist: Path not found: C:\\NOPE\\DIR (" + (c / "nope/dir").string() + ")"},
      {{"oxlist", {"./nope/dir"}}, "oxlist: Path not found: C:\\NOPE\\DIR (./nope/dir)"},
      {{"oxlist", {"../nope/dir"}}, "oxlist: Path not found: " + onZ("NOPE/DIR") + " (../nope/dir)"},
      {{"oxlist", {outside + "/no such/dir"}},
       "oxlist: Path not found: " + onZ("NOPE/NO SUCH/DIR") + " (" + outside + "/no such/dir)"},
      {{"oxconv", {outside + "/x.prg", "o.ovx"}},
       "oxconv: Path not found: " + onZ("NOPE/X.PRG") + " (" + outside + "/x.prg)"},
      {{"oxconv", {"~/nope/x.prg", "o.ovx"}}, "oxconv: Path not found: C:\\NOPE\\X.PRG (~/nope/x.prg)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.start.program + " " + k.start.arguments[0]);
    const Outcome o = run(k.start);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.errors, k.report + "\n");
    // The lister writes its header and the no-match line, as on DOS, then the report.
    if (k.start.program == "oxlist") {
      ASSERT_GE(o.output.size(), kNoMatchEnd.size());
      EXPECT_EQ(o.output.substr(o.output.size() - kNoMatchEnd.size()), kNoMatchEnd);
    }
  }
  EXPECT_FALSE(fs::exists(c / "o.ovx"));
}

// ------------------------------------------------- host paths on no drive ---

TEST_F(CommandLine, HostPathsOnNoDriveAreNotFoundAndNothingIsWritten) {
  // C: and Z: both inside the scratch directory: the rest of the host lies on no drive.
  fs::create_directories(root_ / "z");
  fs::create_directories(root_ / "off");
  const std::vector<std::string> drives = {"ORVEX_DRIVES=C=" + c.string() + ":Z=" + (root_ / "z").string()};
  const std::string off = (root_ / "off").string();
  writeHostFile(c / "src.prg", "\x01\x08x"s);
  ASSERT_EQ(run({"oxconv", {"src.prg", "game.ovx"}, drives}).status, 0);
  writeHostFile(root_ / "off" / "file.prg", "\x01\x08y"s);
  writeHostFile(root_ / "off" / "file.txt", "10 print\n");
  writeHostFile(root_ / "off" / "game.ovx", readHostFile(c / "game.ovx"));
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    std::string typed;  // the path the report names (its start)
  };
  const std::vector<Case> cases = {
      {"oxconv", {"src.prg", "/data/x/out.ovx"}, "/data/x/out.ovx"},
      {"oxconv", {"src.prg", off + "/out.ovx"}, off + "/out.ovx"},
      {"oxconv", {off + "/file.prg", "out.ovx"}, off + "/file.prg"},
      {"oxconv", {"../off/file.prg", "out.ovx"}, "../off/file.prg"},
      {"oxconv", {"/etc/passwd", "out.ovx"}, "/etc/passwd"},
      {"oxconv", {"--to-text", off + "/file.prg", "out.txt"}, off + "/file.prg"},
      {"oxconv", {"--from-text", off + "/file.txt"}, off + "/file.txt"},
      {"oxconv", {"--from-text", "../off/file.txt", "out.ovx"}, "../off/file.txt"},
      {"oxlist", {"/etc/passwd"}, "/etc/passwd"},
      {"oxlist", {off + "/"}, off + "/"},
      {"oxlist", {"--inside", off + "/file.prg"}, off + "/file.prg"},
      {"diskmon", {"--export", off + "/game.ovx"}, off + "/game."},  // the container, or the listing beside it
      {"diskmon", {"--export", "game.ovx", off + "/game.lst"}, off + "/game.lst"},
  };
  const auto before = treeSnapshot(c);
  const auto beforeOff = treeSnapshot(root_ / "off");
  for (const Case& k : cases) {
    std::string line = k.program;
    for (const std::string& argument : k.arguments) line += " " + argument;
    SCOPED_TRACE(line);
    const Outcome o = run({k.program, k.arguments, drives});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.errors.starts_with(k.program + ": Path not found: " + k.typed)) << o.errors;
    EXPECT_EQ(o.errors.find('\n'), o.errors.size() - 1) << o.errors;  // one line
    EXPECT_EQ(o.output, "");
  }
  EXPECT_EQ(treeSnapshot(c), before);
  EXPECT_EQ(treeSnapshot(root_ / "off"), beforeOff);
  EXPECT_TRUE(fs::is_empty(root_ / "z"));

  // A path that leaves C: and lands on Z: is Z:'s.
  writeHostFile(root_ / "z" / "g.ovx", readHostFile(c / "game.ovx"));
  const Outcome onZ = run({"oxconv", {"../z/g.ovx", "back.prg"}, drives});
  EXPECT_EQ(onZ.status, 0) << onZ.errors;
  EXPECT_EQ(onZ.output, "\nConverting Z:\\G.OVX to raw binary file.\nFile converted.\n");
  EXPECT_EQ(readHostFile(c / "back.prg"), readHostFile(c / "src.prg"));
}

// ----------------------------------------------- the default extended name ---

// A C64S tape image whose one entry is called "FILE", from $0801.
std::string tapeWithGenericName() {
  std::string tape(1024, '\0');
  tape.replace(0, 14, "C64S tape file");
  tape[66] = 0x01;
  tape[67] = 0x08;
  tape[68] = 0x03;
  tape[69] = 0x08;
  tape.replace(80, 16, "FILE            ");
  return tape + "abc";
}

TEST_F(CommandLine, DefaultExtendedNameIsTheSourcesOwnFileName) {
  const fs::path work = c / "work";
  fs::create_directories(work / "SUB");
  for (const char* name : {"hello.prg", "Hello World.prg",
                           "\xC3\xBC"
                           "ber spiel.prg",
                           "SUB/HELLO.PRG"})
    writeHostFile(work / name, "\x01\x08x"s);
  writeHostFile(work / "game.t64", tapeWithGenericName());
  writeHostFile(work /
                    "\xC3\xBC"
                    "ber spiel.txt",
                "10 print\n");
  writeHostFile(work / "SUB" / "hello.txt", "10 print\n");
  struct Case {
    std::vector<std::string> arguments;  // the last one is the container written
    std::string name;                    // its extended name, CP437
  };
  const std::vector<Case> cases = {
      {{"hello.prg", "o.ovx"}, "HELLO.PRG"},
      {{"./hello.prg", "o.ovx"}, "HELLO.PRG"},
      {{"../work/hello.prg", "o.ovx"}, "HELLO.PRG"},
      {{"~/work/hello.prg", "o.ovx"}, "HELLO.PRG"},  // quoted for the shell: the program expands it
      {{(work / "hello.prg").string(), "o.ovx"}, "HELLO.PRG"},
      {{"SUB\\HELLO.PRG", "o.ovx"}, "HELLO.PRG"},
      {{"C:\\WORK\\SUB\\HELLO.PRG", "o.ovx"}, "HELLO.PRG"},
      {{"Hello World.prg", "o.ovx"}, "HELLO WORLD.PRG"},
      {{"./Hello World.prg", "o.ovx"}, "HELLO WORLD.PRG"},
      {{"\xC3\xBC"
        "ber spiel.prg",
        "o.ovx"},
       "\x81"
       "BER SPIEL.PRG"},
      {{"./game.t64", "o.ovx"}, "GAME"},  // the tape's "FILE": the name less its extension
      {{"--from-text",
        "\xC3\xBC"
        "ber spiel.txt",
        "o.ovx"},
       "\x81"
       "BER SPIEL"},
      {{"--from-text", "./SUB/hello.txt", "o.ovx"}, "HELLO"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.arguments[k.arguments.size() - 2]);
    fs::remove(work / "o.ovx");
    const Outcome o = run({"oxconv", k.arguments}, work);
    ASSERT_EQ(o.status, 0) << o.errors;
    std::string expected = k.name;
    expected.resize(16, '\0');
    EXPECT_EQ(readHostFile(work / "o.ovx").substr(31, 16), expected);
  }
  // The converting message shows the source's DOS form, relative as typed.
  const Outcome back = run({"oxconv", {"../work/o.ovx", "back.prg"}}, work);
  EXPECT_EQ(back.status, 0) << back.errors;
  EXPECT_EQ(back.output, "\nConverting ..\\WORK\\O.OVX to raw binary file.\nFile converted.\n");
}

// ------------------------------------------------------ trailing slashes ---

TEST_F(CommandLine, AMissingHostPathWithATrailingSlashIsPathNotFound) {
  fs::create_directories(c / "games");
  writeHostFile(c / "games" / "A.OVX", "x");
  writeHostFile(c / "file.prg", "x");
  for (const std::string& word : {"~/nothere/"s, "nothere/"s, "./nothere/"s, "file.prg/"s}) {
    SCOPED_TRACE(word);
    const Outcome o = run({"oxlist", {word}});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.errors.find("oxlist: Path not found: "), std::string::npos) << o.errors;
  }
  const Outcome games = run({"oxlist", {"~/games/"}});
  EXPECT_EQ(games.status, 0) << games.errors;
  EXPECT_NE(games.output.find("\n\rA.OVX "), std::string::npos) << games.output;
}

// ------------------------------------------------------- the mount table ---

TEST_F(CommandLine, DriveSettingsThatCannotBeRightEndEveryProgramAtStart) {
  fs::create_directories(root_ / "d");
  writeHostFile(c / "a.prg", "\x01\x08x"s);
  const std::string d = (root_ / "d").string();
  const std::vector<std::string> entries = {"C=relative", "D=/etc/passwd", "D=" + d + "/missing", "7=" + d, "D"};
  const std::vector<Start> programs = {
      {"oxconv", {"a.prg", "b.ovx"}}, {"oxlist", {}}, {"diskmon", {}}, {"oxlist", {"--help"}}};
  const auto before = treeSnapshot(c);
  for (const Start& program : programs) {
    for (const std::string& entry : entries) {
      SCOPED_TRACE(program.program + " with " + entry);
      Start start = program;
      start.environment = {"ORVEX_DRIVES=E=" + d + ":" + entry};
      const Outcome o = run(start);
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.output, "");
      EXPECT_EQ(o.errors.find(program.program + ": Invalid ORVEX_DRIVES entry: " + entry + " ("), 0u) << o.errors;
      EXPECT_EQ(o.errors.find('\n'), o.errors.size() - 1);  // one line
    }
    SCOPED_TRACE(program.program + " with a drive given twice");
    Start twice = program;
    twice.environment = {"ORVEX_DRIVES=D=" + d + ":d=" + c.string()};
    const Outcome o = run(twice);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.errors.find("Invalid ORVEX_DRIVES entry: d=" + c.string() + " (drive given twice)"), std::string::npos)
        << o.errors;
  }
  EXPECT_EQ(treeSnapshot(c), before);

  // C: on the root is a mount like any other.
  const Outcome root = run({"oxconv", {"a.prg", "b.ovx"}, {"ORVEX_DRIVES=C=/"}});
  EXPECT_EQ(root.status, 0) << root.errors;
  EXPECT_TRUE(fs::exists(c / "b.ovx"));
}

// --------------------------------------------------- errors in words ---

TEST_F(CommandLine, WhatTheUserMayNotReadIsAccessDenied) {
  fs::create_directories(c / "secret");
  writeHostFile(c / "secret" / "s.ovx", "C64\x01");
  writeHostFile(c / "locked.prg", "\x01\x08x"s);
  fs::permissions(c / "secret", fs::perms::none);
  fs::permissions(c / "locked.prg", fs::perms::owner_write);
  struct Case {
    Start start;
    std::string report;
  };
  const std::vector<Case> cases = {
      {{"oxconv", {"secret/s.ovx", "out.prg"}, {}, true}, "oxconv: Access denied: C:\\SECRET\\S.OVX (secret/s.ovx)"},
      {{"oxconv", {"secret/sub/s.ovx", "out.prg"}, {}, true}, "oxconv: Access denied: C:\\SECRET\\SUB\\S.OVX"},
      {{"oxconv", {"locked.prg", "out.ovx"}, {}, true}, "oxconv: Access denied: C:\\LOCKED.PRG"},
      {{"oxconv", {"/n", "locked.prg", "secret/out.ovx"}, {}, true}, "oxconv: Access denied: C:\\LOCKED.PRG"},
      {{"oxlist", {"SECRET\\"}, {}, true}, "oxlist: Access denied: C:\\SECRET\\*.*"},
  };
  const auto before = treeSnapshot(c);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.start.program + " " + k.start.arguments[0]);
    const Outcome o = run(k.start);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.errors, k.report + "\n");
  }
  EXPECT_EQ(treeSnapshot(c), before);
}

// A tree deeper than one host path can name, made and removed step by step
// (the scratch clean-up cannot walk it).
struct DeepTree {
  static constexpr int kLevels = 20;
  fs::path top;

  static std::string level(int i) { return std::string(249, 'a') + static_cast<char>('a' + i); }

  explicit DeepTree(const fs::path& where) : top(where) {
    fs::create_directories(top);
    const fs::path back = fs::current_path();
    fs::current_path(top);
    for (int i = 0; i < kLevels; ++i) {
      const std::string name = level(i);
      if (mkdir(name.c_str(), 0755) != 0 || chdir(name.c_str()) != 0) break;
    }
    writeHostFile("x.ovx", "C64\x01");
    fs::current_path(back);
  }
  ~DeepTree() {
    const fs::path back = fs::current_path();
    if (chdir(top.c_str()) != 0) return;
    int depth = 0;
    while (depth < kLevels && chdir(level(depth).c_str()) == 0) ++depth;
    unlink("x.ovx");
    for (; depth > 0; --depth) {
      if (chdir("..") != 0) break;
      rmdir(level(depth - 1).c_str());
    }
    fs::current_path(back);
  }
  fs::path below(int levels) const {
    fs::path path = top;
    for (int i = 0; i < levels; ++i) path /= level(i);
    return path;
  }
};

TEST_F(CommandLine, PathsLongerThanTheHostAllowsAreReportedNeverSwapped) {
  // 20 levels of 250-byte names.
  const DeepTree tree(c / "deep");
  const fs::path bottom = tree.below(DeepTree::kLevels);

  // In the deepest directory: its path is reported, never C:\ listed instead.
  const Outcome listed = run({"oxlist", {}}, bottom);
  EXPECT_EQ(listed.status, 1);
  EXPECT_EQ(listed.errors.find("oxlist: Path not found: C:\\DEEP\\"), 0u) << listed.errors;
  EXPECT_EQ(listed.output.find(" Directory of C:\\*.*"), std::string::npos);
  EXPECT_EQ(listed.output.find("DEEP "), std::string::npos);
  const Outcome named = run({"oxlist", {bottom.string()}});
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.errors.find("oxlist: Path not found: C:\\DEEP\\"), 0u) << named.errors;
  EXPECT_EQ(named.output.find(" Directory of C:\\*.*"), std::string::npos);
  const Outcome converted = run({"oxconv", {"x.ovx", "x.prg"}}, bottom);
  EXPECT_EQ(converted.status, 1);
  EXPECT_EQ(converted.errors.find("oxconv: Path not found: C:\\DEEP\\"), 0u) << converted.errors;

  // A home that deep is no drive C: to show: the monitor stops before the screen.
  const Outcome monitor = run({"diskmon", {}, {"HOME=" + bottom.string()}}, root_);
  EXPECT_EQ(monitor.status, 1);
  EXPECT_EQ(monitor.errors, "diskmon: Path not found: C:\\\n");
  EXPECT_EQ(monitor.output, "");

  // A directory that can still be named, whose entries cannot: they are listed all the same.
  const fs::path middle = tree.below(16);
  const Outcome shallower = run({"oxlist", {}}, middle);
  EXPECT_EQ(shallower.status, 0) << shallower.errors;
  EXPECT_NE(shallower.output.find("\n\rAAAAAA~1 "), std::string::npos) << shallower.output;
  EXPECT_NE(shallower.output.find("       3 Files"), std::string::npos) << shallower.output;
}

TEST_F(CommandLine, AFullStandardOutputIsTheSameReportInEveryProgram) {
  writeHostFile(c / "a.prg", "\x01\x08x"s);
  const std::vector<Start> starts = {
      {"oxlist", {"--help"}},
      {"oxlist", {"/?"}},
      {"oxlist", {}},
      {"oxlist", {"--version"}},
      {"oxconv", {"--help"}},
      {"oxconv", {"/?"}},
      {"oxconv", {"--version"}},
      {"oxconv", {"a.prg", "b.ovx"}},
      {"diskmon", {"--help"}},
      {"diskmon", {"--version"}},
  };
  for (Start start : starts) {
    SCOPED_TRACE(start.program + " " + (start.arguments.empty() ? "" : start.arguments[0]));
    start.standardOutput = "/dev/full";
    const Outcome o = run(start);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.errors, start.program + ": Disk full: standard output\n");
  }
}

}  // namespace
