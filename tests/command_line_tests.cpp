// The three built programs started as a user starts them: argument words,
// ORVEX_DRIVES, missing host paths, unreadable files, paths longer than the
// host allows and a full standard output. Permission cases run as an
// unprivileged user (nobody) when the tests run as root, as in CI.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/names/cp437.h"
#include "tests/scratch_drive.h"

namespace {

namespace fs = std::filesystem;
using orvex::test::readHostFile;
using orvex::test::treeSnapshot;
using orvex::test::writeHostFile;
using namespace std::string_literals;

// Serves as both the user and the group id that run() hands to setpriv.
constexpr uid_t kNobody = 65534;

// What is left of a finished run. The codes 125 to 127 come from run()'s own child when a file,
// the directory or the start itself fails, so such a status says nothing about the program under
// test.
struct Outcome {
  // The exit status, or 128 plus the signal number when a signal ended the program: a segmentation
  // fault (11) reads as 139.
  int status = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
};

// One start of a program.
struct Start {
  // Also the directory below ORVEX_BINARY_DIR in which binary() finds the executable of the same
  // name.
  std::string program;                        // "oxconv", "oxlist" or "diskmon"
  // They reach execve without a shell, so a "~", a quote or a "*" written here arrives unchanged
  // and the program has to deal with it.
  std::vector<std::string> arguments;         // as the shell hands them over
  // The program inherits nothing from the tests' own environment; these entries and the three that
  // run() sets are all it sees.
  std::vector<std::string> environment = {};  // beside HOME, TZ and PATH
  // Without root there is no identity to change to, and the program then runs as the tests' user,
  // whatever this says.
  bool unprivileged = false;                  // as nobody when the tests run as root
  std::string standardOutput = "";            // a host file to write it to ("/dev/full"); captured when empty
};

// C: is `c` in a scratch directory whose name is a DOS name of its own, so
// that paths outside C: have a DOS path on Z: that no other test can shift.
class CommandLine : public orvex::test::ScratchDrive {
 protected:
  // The "io" directory takes the captured output. It lies beside C:, not on it, so a snapshot of
  // C: taken around a run never shows the capture files.
  CommandLine()
      : ScratchDrive({.prefix = "c", .drives = {{'C', "c"}}, .directories = {"io"}, .workingDirectory = "c"}) {}

  // A failed ASSERT in the base only returns from the base's SetUp, so the failure has to be asked
  // for here before the drive is used.
  void SetUp() override {
    ScratchDrive::SetUp();
    if (HasFatalFailure()) return;
    c = driveRoot('C');
    // Nobody may enter the scratch directory and write on C:, so that a
    // permission case fails on the one file it is about.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    // A program started as nobody needs write access to the directory itself to create its result
    // there.
    fs::permissions(c, fs::perms::all);
  }

  // The programs, copied where nobody can start them (the build tree may lie in a private home).
  fs::path binary(const std::string& program) {
    // The copy is made at the first start of a program in a test and used again by the later ones.
    const fs::path copy = root_ / "bin" / program;
    if (!fs::exists(copy)) {
      fs::create_directories(copy.parent_path());
      fs::permissions(copy.parent_path(), fs::perms::all);
      // The throwing form is used, so a program that was not built ends the test here instead of
      // showing up later as status 127.
      fs::copy_file(fs::path(ORVEX_BINARY_DIR) / program / program, copy);
    }
    return copy;
  }

  // The DOS path of a scratch host path on Z:, as every program shows it.
  std::string onZ(const std::string& below) const {
    // With a scratch directory /tmp/c1, "NOPE/DIR" becomes Z:\TMP\C1\NOPE\DIR. This holds only
    // while Z: stands for the host's root, so tests that mount Z: elsewhere cannot use it.
    std::string path = "Z:" + root_.string() + "/" + below;
    // The cast keeps a byte above 0x7F from reaching toupper as a negative number, which is
    // undefined.
    for (char& ch : path) ch = ch == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return path;
  }

  // Forks, points the three standard streams at files, walks into the directory and executes the
  // program, then waits for its end and reads the files back. There is no time limit: a program
  // that hangs hangs the test. Each run empties the capture files of the one before, so what an
  // earlier run wrote is kept only in its Outcome.
  Outcome run(const Start& start, const fs::path& directory) {
    const fs::path program = binary(start.program);
    // Files instead of pipes: a program can write any amount without waiting for a reader, and the
    // parent may read after the end.
    const fs::path out = start.standardOutput.empty() ? root_ / "io" / "stdout" : fs::path(start.standardOutput);
    const fs::path err = root_ / "io" / "stderr";
    std::vector<std::string> words;
    // setpriv changes the ids and then executes the program that follows in the words. It is named
    // by its full path because execve does not search PATH.
    if (start.unprivileged && geteuid() == 0)
      words = {"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
               "--clear-groups"};
    words.push_back(program.string());
    words.insert(words.end(), start.arguments.begin(), start.arguments.end());
    // HOME is the root of C:, so "~/x" in an argument means a file on C:. The fixed time zone
    // makes the file times in a listing independent of the machine.
    std::vector<std::string> environment = {"HOME=" + c.string(), "TZ=UTC", "PATH=/usr/bin:/bin"};
    // The extra entries stand behind the defaults, where a lookup that stops at the first match
    // would still find the default HOME. The loop below therefore copies a later one into slot 0;
    // TZ and PATH get no such treatment.
    environment.insert(environment.end(), start.environment.begin(), start.environment.end());
    // A later HOME replaces the first.
    for (std::size_t i = 3; i < environment.size(); ++i)
      if (environment[i].starts_with("HOME=")) environment[0] = environment[i];

    // From here to execve the child works on its own copy of the words and the environment built
    // above.
    const pid_t pid = fork();
    if (pid == 0) {
      setsid();  // no terminal: nothing may wait for a key
      const int in = ::open("/dev/null", O_RDONLY);
      // Opened before setpriv runs, so a program running as nobody can write to a capture file
      // that it could not open by itself. The truncation removes the previous run's text.
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // _exit, not exit: the child must not run the test process's exit handlers or write out its
      // buffered output a second time.
      if (in < 0 || o < 0 || e < 0) _exit(125);
      dup2(in, 0);
      dup2(o, 1);
      dup2(e, 2);
      // Step by step: the directory may lie deeper than one path can name.
      for (const fs::path& part : directory)
        if (chdir(part.c_str()) != 0) _exit(126);
      // The arrays only point into the strings of words and environment, so neither may be changed
      // between here and execve. Both need a closing null pointer.
      std::vector<char*> argv, envp;
      for (auto& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      for (auto& v : environment) envp.push_back(v.data());
      envp.push_back(nullptr);
      // It comes back only on failure, which the next line turns into status 127.
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    int raw = 0;
    // The files are complete only once the program has ended, so the wait has to come before any
    // reading.
    waitpid(pid, &raw, 0);
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    // Only a capture file is read back. Reading /dev/full would never end, since it supplies zero
    // bytes without limit.
    if (start.standardOutput.empty()) outcome.output = readHostFile(out);
    outcome.errors = readHostFile(err);
    return outcome;
  }

  // The usual start, with the root of C: as the current directory, so that relative names in the
  // tests mean files on C:.
  Outcome run(const Start& start) { return run(start, c); }

  // The host directory behind C:, known only after the base's SetUp has run.
  fs::path c;
};

// Compared with the last bytes of the output, so nothing may follow it on standard output. The
// carriage return comes after the line feeds, in the lister's own order.
const std::string kNoMatchEnd = "  No matching Files or DOSPaths found.\n\n\r";

// ------------------------------------------------------ one word each ---

TEST_F(CommandLine, ASwitchWithASpaceStaysOneWord) {
  // A load address of $0801, low byte first, and four bytes of data. The literal is split because
  // the "da" of "data" are hex digits and would be taken into the escape \x08.
  writeHostFile(c / "game.prg",
                "\x01\x08"
                "data"s);
  // The bait: if "/N:MY GAME" were split at its space, "GAME" would count as a file name and this
  // file could be overwritten.
  writeHostFile(c / "GAME", "kept");
  struct Case {
    std::vector<std::string> arguments;
    std::string destination;
    std::string name;  // the extended name in the container
  };
  // An empty name leaves the extended name unchecked; that case is about a space in the file name
  // alone.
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
    // The container is 254 bytes of header followed by the six bytes of game.prg, load address
    // included.
    ASSERT_EQ(made.size(), 254u + 6u);
    if (!k.name.empty()) {
      // The extended name starts at byte 31. Taking one byte more than the name and expecting a
      // zero there catches a longer name: for "MY GAME" that is bytes 31 to 37 and the zero at 38.
      EXPECT_EQ(made.substr(31, k.name.size() + 1), k.name + '\0');
    }
  }
  EXPECT_EQ(readHostFile(c / "GAME"), "kept");
  // The other half of a split word must not have become a file either.
  EXPECT_FALSE(fs::exists(c / "MY"));
}

TEST_F(CommandLine, MoreThanTwoFileNamesAreRefusedBeforeAnythingIsWritten) {
  // Each file gets different contents, so a snapshot would show one being copied over another.
  for (const char* name : {"a.prg", "b.prg", "c.prg"}) writeHostFile(c / name, "\x01\x08"s + name);
  const auto before = treeSnapshot(c);
  // Switches do not count as names: "/N:X" after three names and "/n" before them both leave
  // three, and the refusal is the same in each position.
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

// The first run passes what a shell makes of an unquoted *.OVX, the second the pattern itself.
// Only the first word is listed, and the notice names the word from which the rest is ignored.
TEST_F(CommandLine, ListerListsAndNamesTheWordsItIgnored) {
  writeHostFile(c / "A.OVX", "x");
  writeHostFile(c / "B.OVX", "y");
  const std::string notice =
      "oxlist: further words ignored, from B.OVX on; a DOS pattern must be quoted, as in oxlist '*.OVX'\n";
  const Outcome spread = run({"oxlist", {"A.OVX", "B.OVX"}});
  EXPECT_EQ(spread.status, 0);
  EXPECT_EQ(spread.errors, notice);
  // The leading line feed and carriage return tie the match to the start of an entry line, so the
  // name inside a heading or message does not count.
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
  // Beside C:, not below it, so the reports have to fall back on Z:.
  const std::string outside = (root_ / "nope").string();
  // A path below C:'s directory is reported on C: although Z: would hold it too. "../nope/dir",
  // typed on C:, climbs out of that directory and so belongs to Z:. The word as typed follows in
  // parentheses.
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
      // A missing directory named with its trailing slash, listed as DIR lists it (*.*).
      {{"oxlist", {"./nope/"}}, "oxlist: Path not found: C:\\NOPE\\*.* (./nope/)"},
      {{"oxlist", {(c / "nope").string() + "/"}},
       "oxlist: Path not found: C:\\NOPE\\*.* (" + (c / "nope").string() + "/)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.start.program + " " + k.start.arguments[0]);
    const Outcome o = run(k.start);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.errors, k.report + "\n");
    // The lister writes its header and the no-match line, as on DOS, then the report.
    if (k.start.program == "oxlist") {
      // ASSERT, because with a shorter output the subtraction below would wrap and substr would
      // throw.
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
  // A sibling of both drive directories, so that no mount contains it.
  fs::create_directories(root_ / "off");
  // Entries have the form LETTER=DIRECTORY with colons between them. Z: is moved away from the
  // host's root, which otherwise gives every host path a drive.
  const std::vector<std::string> drives = {"ORVEX_DRIVES=C=" + c.string() + ":Z=" + (root_ / "z").string()};
  const std::string off = (root_ / "off").string();
  writeHostFile(c / "src.prg", "\x01\x08x"s);
  // Makes a real container for the cases below. It has to run before the snapshots, which must
  // already include it.
  ASSERT_EQ(run({"oxconv", {"src.prg", "game.ovx"}, drives}).status, 0);
  // These sources exist and hold usable contents, so a "Path not found" for them can only come
  // from the drive table, not from the file.
  writeHostFile(root_ / "off" / "file.prg", "\x01\x08y"s);
  writeHostFile(root_ / "off" / "file.txt", "10 print\n");
  writeHostFile(root_ / "off" / "game.ovx", readHostFile(c / "game.ovx"));
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    std::string typed;  // the path the report names (its start)
  };
  // Every form that reads or writes a file is tried, with the outside path as the source, as the
  // target, or reached through "..".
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
      {"diskmon", {"--export", off + "/game.ovx"}, off + "/game.ovx\n"},  // the container, not the listing beside it
      {"diskmon", {"--export", "game.ovx", off + "/game.lst"}, off + "/game.lst"},
  };
  // Both sides are compared after all cases: what lies outside the drives must be as untouched as
  // C: itself.
  const auto before = treeSnapshot(c);
  const auto beforeOff = treeSnapshot(root_ / "off");
  for (const Case& k : cases) {
    std::string line = k.program;
    for (const std::string& argument : k.arguments) line += " " + argument;
    SCOPED_TRACE(line);
    const Outcome o = run({k.program, k.arguments, drives});
    EXPECT_EQ(o.status, 1);
    // Only the start is fixed, so a report may go on after the typed path. The case whose path
    // ends in a line feed fixes the whole message.
    EXPECT_TRUE(o.errors.starts_with(k.program + ": Path not found: " + k.typed)) << o.errors;
    // The first line feed must be the last byte. An empty text would pass this line too, npos
    // being equal to 0 - 1; the check above is the one that demands a message.
    EXPECT_EQ(o.errors.find('\n'), o.errors.size() - 1) << o.errors;  // one line
    EXPECT_EQ(o.output, "");
  }
  EXPECT_EQ(treeSnapshot(c), before);
  EXPECT_EQ(treeSnapshot(root_ / "off"), beforeOff);
  EXPECT_TRUE(fs::is_empty(root_ / "z"));

  // A path that leaves C: and lands on Z: is Z:'s.
  writeHostFile(root_ / "z" / "g.ovx", readHostFile(c / "game.ovx"));
  // "../z/g.ovx" leaves C:'s directory and enters the one mounted as Z:, so the message names it
  // Z:\G.OVX. The local name hides the fixture's onZ() for the rest of the test.
  const Outcome onZ = run({"oxconv", {"../z/g.ovx", "back.prg"}, drives});
  EXPECT_EQ(onZ.status, 0) << onZ.errors;
  EXPECT_EQ(onZ.output, "\nConverting Z:\\G.OVX to raw binary file.\nFile converted.\n");
  // Into a container and back gives the source byte for byte, with its load address.
  EXPECT_EQ(readHostFile(c / "back.prg"), readHostFile(c / "src.prg"));
}

// ----------------------------------------------- the default extended name ---

// A C64S tape image whose one entry is called "FILE", from $0801.
std::string tapeWithGenericName() {
  // A 64-byte header and 30 directory entries of 32 bytes make 1024; the file's data is appended
  // after them. Each replace below swaps in as many bytes as it takes out, so these offsets stay
  // right.
  std::string tape(1024, '\0');
  tape.replace(0, 14, "C64S tape file");
  // The first entry begins at byte 64. Its start address is at 66 and 67 and its end address at 68
  // and 69, low byte first: $0801 and $0803. Its name field starts at byte 80.
  tape[66] = 0x01;
  tape[67] = 0x08;
  tape[68] = 0x03;
  tape[69] = 0x08;
  // The name field is 16 bytes, filled up with spaces.
  tape.replace(80, 16, "FILE            ");
  return tape + "abc";
}

// Converts one source after another without /N and reads the name field of each container. However
// the source is written, relative, absolute, with "~" or as a DOS path, the name must come from
// its last component alone.
TEST_F(CommandLine, DefaultExtendedNameIsTheSourcesOwnFileName) {
  const fs::path work = c / "work";
  fs::create_directories(work / "SUB");
  // The UTF-8 bytes of u-umlaut are a literal of their own because the "b" that follows is a hex
  // digit and would lengthen the escape.
  for (const char* name : {"hello.prg", "Hello World.prg",
                           "\xC3\xBC"
                           "ber spiel.prg",
                           "SUB/HELLO.PRG"})
    writeHostFile(work / name, "\x01\x08x"s);
  writeHostFile(work / "game.t64", tapeWithGenericName());
  // Machine code loaded at $C000 and a PC text: converted as PC-DOS files.
  writeHostFile(work / "SUB" / "mc.prg", "\x00\xC0\xA9\x00\x60"s);
  writeHostFile(work / "SUB" / "Read Me.txt", "hello\n");
  // Longer than the 16 bytes a container's name field holds.
  writeHostFile(work / "SUB" / "A Rather Long Name.prg", "\x01\x08x"s);
  writeHostFile(work /
                    "\xC3\xBC"
                    "ber spiel.txt",
                "10 print\n");
  writeHostFile(work / "SUB" / "hello.txt", "10 print\n");
  struct Case {
    std::vector<std::string> arguments;  // the last one is the container written
    std::string name;                    // its extended name, CP437
  };
  // The letters a to z are raised, but u-umlaut stays 0x81, its small form in code page 437.
  // --from-text drops the extension, so hello.txt gives HELLO, while an ordinary conversion keeps
  // it and gives HELLO.PRG.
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
      {{"./SUB/mc.prg", "o.ovx"}, "MC.PRG"},
      {{"SUB\\MC.PRG", "o.ovx"}, "MC.PRG"},
      {{(work / "SUB" / "mc.prg").string(), "o.ovx"}, "MC.PRG"},
      {{"SUB/Read Me.txt", "o.ovx"}, "READ ME.TXT"},
      {{"./SUB/A Rather Long Name.prg", "o.ovx"}, "A RATHER LONG NA"},  // cut to 16 bytes
      {{"--from-text",
        "\xC3\xBC"
        "ber spiel.txt",
        "o.ovx"},
       "\x81"
       "BER SPIEL"},
      {{"--from-text", "./SUB/hello.txt", "o.ovx"}, "HELLO"},
  };
  for (const Case& k : cases) {
    // The source always stands just before the container, with or without an option in front.
    SCOPED_TRACE(k.arguments[k.arguments.size() - 2]);
    // All cases write the same container; without the removal one left by an earlier case could
    // pass for this one's result.
    fs::remove(work / "o.ovx");
    const Outcome o = run({"oxconv", k.arguments}, work);
    ASSERT_EQ(o.status, 0) << o.errors;
    std::string expected = k.name;
    // The expected name is padded with zeros to the full 16 bytes, so stray bytes after a short
    // name fail the comparison as well.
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
  // An ordinary file: with a slash after its name it is asked for as a directory, and that does
  // not exist.
  writeHostFile(c / "file.prg", "x");
  for (const std::string& word : {"~/nothere/"s, "nothere/"s, "./nothere/"s, "file.prg/"s}) {
    SCOPED_TRACE(word);
    const Outcome o = run({"oxlist", {word}});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.errors.find("oxlist: Path not found: "), std::string::npos) << o.errors;
  }
  // The counterpart: a directory that exists is listed with the same slash, so the slash alone is
  // not what fails above.
  const Outcome games = run({"oxlist", {"~/games/"}});
  EXPECT_EQ(games.status, 0) << games.errors;
  EXPECT_NE(games.output.find("\n\rA.OVX "), std::string::npos) << games.output;
}

// ------------------------------------------------------- the mount table ---

TEST_F(CommandLine, DriveSettingsThatCannotBeRightEndEveryProgramAtStart) {
  fs::create_directories(root_ / "d");
  writeHostFile(c / "a.prg", "\x01\x08x"s);
  const std::string d = (root_ / "d").string();
  // In turn: a path that is not absolute, a file in place of a directory, a directory that does
  // not exist, a drive that is no letter, and an entry without "=".
  const std::vector<std::string> entries = {"C=relative", "D=/etc/passwd", "D=" + d + "/missing", "7=" + d, "D"};
  // Even --help is refused, so the drive table is checked before the words are acted on.
  const std::vector<Start> programs = {
      {"oxconv", {"a.prg", "b.ovx"}}, {"oxlist", {}}, {"diskmon", {}}, {"oxlist", {"--help"}}};
  const auto before = treeSnapshot(c);
  for (const Start& program : programs) {
    for (const std::string& entry : entries) {
      SCOPED_TRACE(program.program + " with " + entry);
      Start start = program;
      // A valid E: stands first, so the message has to pick out the entry that is wrong and not
      // the whole setting.
      start.environment = {"ORVEX_DRIVES=E=" + d + ":" + entry};
      const Outcome o = run(start);
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.output, "");
      EXPECT_EQ(o.errors.find(program.program + ": Invalid ORVEX_DRIVES entry: " + entry + " ("), 0u) << o.errors;
      EXPECT_EQ(o.errors.find('\n'), o.errors.size() - 1);  // one line
    }
    SCOPED_TRACE(program.program + " with a drive given twice");
    Start twice = program;
    // "D" and "d" are the same drive, which makes the second entry a repetition.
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
  // With C: on the host's root the relative names still mean the current directory, so the
  // container appears beside its source.
  EXPECT_TRUE(fs::exists(c / "b.ovx"));
}

// --------------------------------------------------- errors in words ---

TEST_F(CommandLine, WhatTheUserMayNotReadIsAccessDenied) {
  fs::create_directories(c / "secret");
  writeHostFile(c / "secret" / "s.ovx", "C64\x01");
  writeHostFile(c / "locked.prg", "\x01\x08x"s);
  // Set only after the file inside is written, since the directory admits nobody but root from
  // here on.
  fs::permissions(c / "secret", fs::perms::none);
  // Readable by no one but root, whichever way the tests run: nobody has no rights at all, and an
  // owner without root has only the right to write.
  fs::permissions(c / "locked.prg", fs::perms::owner_write);
  struct Case {
    Start start;
    std::string report;
  };
  // SECRET\SUB does not exist, but a directory that may not be entered hides that, so the answer
  // is still "Access denied". In the fourth case the target is closed too, and it is the source
  // that gets reported.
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
  // Each level adds 251 bytes, the slash included, so 20 levels make 5020, beyond Linux's limit of
  // 4096 for one path.
  static constexpr int kLevels = 20;
  fs::path top;

  // 249 times "a" and one letter from "a" to "t": 250 bytes, within the usual limit of 255 for one
  // name, and different at each level.
  static std::string level(int i) { return std::string(249, 'a') + static_cast<char>('a' + i); }

  // Moves the whole test process downwards, because every call then needs one short name only, and
  // returns to the starting directory at the end. The files are therefore written by relative
  // name.
  explicit DeepTree(const fs::path& where) : top(where) {
    fs::create_directories(top);
    const fs::path back = fs::current_path();
    fs::current_path(top);
    // A failure stops the descent and leaves a shallower tree; the destructor copes with that by
    // counting the levels itself.
    for (int i = 0; i < kLevels; ++i) {
      const std::string name = level(i);
      if (mkdir(name.c_str(), 0755) != 0 || chdir(name.c_str()) != 0) break;
    }
    writeHostFile("x.ovx", "C64\x01");
    fs::current_path(back);
  }
  // Goes down as far as the levels exist, removes the file there, then climbs and removes each
  // level from its parent, since rmdir takes only empty directories. Any other file left inside
  // would keep its directory and all those above it. As a local of the test the tree is gone
  // before the fixture clears up; top itself stays.
  ~DeepTree() {
    const fs::path back = fs::current_path();
    if (chdir(top.c_str()) != 0) return;
    int depth = 0;
    while (depth < kLevels && chdir(level(depth).c_str()) == 0) ++depth;
    unlink("x.ovx");
    for (; depth > 0; --depth) {
      // After this step the current directory is the parent, where the level just left is numbered
      // depth - 1.
      if (chdir("..") != 0) break;
      rmdir(level(depth - 1).c_str());
    }
    fs::current_path(back);
  }
  // Only joins names and touches no disk. With all 20 levels the result is too long for a single
  // system call, so run() enters it one component at a time.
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
  // C:'s root contains DEEP, so an entry of that name would show that the root had been listed in
  // place of the deep directory.
  EXPECT_EQ(listed.output.find("DEEP "), std::string::npos);
  // The same directory given as an argument, where the program has the long path from the start
  // and need not ask for it.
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
  // 16 levels make 4016 bytes, which leaves room for the short path of the tree's top, but one
  // more level of 251 passes 4096.
  EXPECT_EQ(shallower.status, 0) << shallower.errors;
  EXPECT_NE(shallower.output.find("\n\rAAAAAA~1 "), std::string::npos) << shallower.output;
  // The three are ".", ".." and the next level down.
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
  // Taken by value, because each start gets its own standardOutput below.
  for (Start start : starts) {
    SCOPED_TRACE(start.program + " " + (start.arguments.empty() ? "" : start.arguments[0]));
    // The device fails every write with "no space left". With buffered output that may show only
    // at the final flush, so a program must check that too before it reports success.
    start.standardOutput = "/dev/full";
    const Outcome o = run(start);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.errors, start.program + ": Disk full: standard output\n");
  }
}

// ------------------------------------------------ options as GNU takes them ---

const std::string kTryOxconv = "Try 'oxconv --help'.\n";

// One command line with the outcome expected of it. Status 2 stands for words that are wrong in
// themselves, 1 for a failure while working.
struct OptionCase {
  Start start;
  int status;
  std::string errors;  // whole, when not "*"
  std::string made;    // a file below C: the run makes, or ""
};

// Shared by the option tests of all three programs. It stands outside the fixture and cannot call
// its protected members, so each test passes run() in as a function.
void expectOptionCases(const std::vector<OptionCase>& cases, const std::function<Outcome(const Start&)>& run,
                       const fs::path& c) {
  for (const OptionCase& k : cases) {
    std::string words;
    for (const std::string& w : k.start.arguments) words += " " + w;
    SCOPED_TRACE(k.start.program + words);
    const Outcome o = run(k.start);
    EXPECT_EQ(o.status, k.status) << o.errors;
    // The star is for messages whose text the case leaves open; the status is still checked.
    if (k.errors != "*") {
      EXPECT_EQ(o.errors, k.errors);
    }
    // A usage error must leave standard output empty, so that a pipe or a redirected file receives
    // nothing.
    if (k.status == 2) {
      EXPECT_EQ(o.output, "");
    }
    // A file may be expected along with status 1: --to-text writes the text it could get and still
    // reports that the program's end was not found.
    if (!k.made.empty()) {
      EXPECT_TRUE(fs::exists(c / k.made)) << k.made;
    }
  }
}

TEST_F(CommandLine, ConverterOptionsAsGnuProgramsTakeThem) {
  writeHostFile(c / "a.prg", "\x01\x08x"s);
  // It exists, so the refusal of "-odd.prg" is about its hyphen, and the same name after "--" can
  // be converted.
  writeHostFile(c / "-odd.prg", "\x01\x08y"s);
  const auto usage = [](const std::string& line) { return "oxconv: " + line + "\n" + kTryOxconv; };
  // After "--" the word /N is a host path from the root, hence Z:\N in its report. A "--" that
  // comes later does not excuse a hyphenated word before it.
  const std::vector<OptionCase> cases = {
      {{"oxconv", {"--bogus"}}, 2, usage("unknown option --bogus"), ""},
      {{"oxconv", {"--bogus", "a.prg", "b.ovx"}}, 2, usage("unknown option --bogus"), ""},
      {{"oxconv", {"a.prg", "b.ovx", "-V"}}, 2, usage("unknown option -V"), ""},
      {{"oxconv", {"-odd.prg", "b.ovx"}}, 2, usage("unknown option -odd.prg"), ""},
      {{"oxconv", {"a.prg", "b.ovx", "--force"}}, 2, usage("option --force goes only with --all-entries"), ""},
      {{"oxconv", {"--to-text", "a", "b", "c"}}, 2, "*", ""},
      {{"oxconv", {"--all-entries"}}, 2, usage("usage: oxconv --all-entries IMAGE [DIRECTORY] [--force]"), ""},
      {{"oxconv", {"--all-entries", "x.d64", "--unicode"}}, 2, usage("option --unicode goes only with --to-text"), ""},
      {{"oxconv", {"--from-text", "a.txt", "--load"}}, 2, usage("option --load needs an operand"), ""},
      {{"oxconv", {"--from-text", "a.txt", "--raw=1"}}, 2, usage("option --raw takes no operand"), ""},
      // "--" ends the options: what follows is a file name, whatever it looks like.
      {{"oxconv", {"--", "-odd.prg", "odd.ovx"}}, 0, "", "odd.ovx"},
      {{"oxconv", {"-odd.prg", "--", "--weird.ovx"}}, 2, usage("unknown option -odd.prg"), ""},
      {{"oxconv", {"--", "/N", "n.ovx"}}, 1, "oxconv: File not found: Z:\\N\n", ""},  // a name, not the switch
      {{"oxconv", {"--to-text", "--", "-odd.prg", "odd.txt"}}, 1, "*", "odd.txt"},    // the walk finds no end
      // Long options after their operands, and the DOS forms as they always were.
      {{"oxconv", {"a.prg", "--to-text", "a.txt"}}, 1, "*", "a.txt"},
      {{"oxconv", {"a.prg"}}, 0, "", ""},  // the help screen
      {{"oxconv", {"/?"}}, 0, "", ""},
      {{"oxconv", {"/n:NAME", "a.prg", "n2.ovx"}}, 0, "", "n2.ovx"},
  };
  expectOptionCases(
      cases, [this](const Start& s) { return run(s); }, c);
  // Every usage line of the long forms reads alike.
  EXPECT_TRUE(run({"oxconv", {"--to-text", "a", "b", "c"}}).errors.starts_with("oxconv: usage: oxconv --to-text "));
  // The help screen of the DOS form is the "/?" screen.
  EXPECT_EQ(run({"oxconv", {"a.prg"}}).output, run({"oxconv", {"/?"}}).output);
  // "-" stays the name of standard output.
  const Outcome text = run({"oxconv", {"--to-text", "-odd.prg", "-", "--"}});
  // Here "-odd.prg" stands before the "--" and is taken for an option, while the lone "-" is an
  // operand.
  EXPECT_EQ(text.status, 2);
  const Outcome piped = run({"oxconv", {"--to-text", "--", "-odd.prg", "-"}});
  EXPECT_EQ(piped.status, 1);  // read, found short, reported
  // The report starts with the DOS path and not with the program's name, so the search expects it
  // at position 0.
  EXPECT_EQ(piped.errors.find("C:\\-ODD.PRG"), 0u) << piped.errors;
}

TEST_F(CommandLine, ListerOptionsAsGnuProgramsTakeThem) {
  writeHostFile(c / "A.OVX", orvex::test::containerBytes("ALPHA", 0x82, 2, "xy"));
  // A plain file and no container, so /C hides it. The checks below use this to tell whether a
  // switch took effect.
  writeHostFile(c / "-ODD.TXT", "x");
  const auto usage = [](const std::string& line) { return "oxlist: " + line + "\nTry 'oxlist --help'.\n"; };
  const std::vector<OptionCase> cases = {
      {{"oxlist", {"--bogus"}}, 2, usage("unknown option --bogus"), ""},
      {{"oxlist", {"-V"}}, 2, usage("unknown option -V"), ""},
      {{"oxlist", {"A.OVX", "--bogus"}}, 2, usage("unknown option --bogus"), ""},
      {{"oxlist", {"--inside"}}, 2, usage("usage: oxlist --inside IMAGE"), ""},
      {{"oxlist", {"--inside", "a.d64", "b.d64"}}, 2, usage("usage: oxlist --inside IMAGE"), ""},
      {{"oxlist", {"A.OVX", "--inside"}}, 1, "oxlist: Not a tape, disk or PC64 image: C:\\A.OVX\n", ""},
      {{"oxlist", {"--json", "A.OVX", "-ODD.TXT"}}, 2, "*", ""},
      {{"oxlist", {"--", "-ODD.TXT"}}, 0, "", ""},
      {{"oxlist", {"/C", "--"}}, 0, "", ""},
  };
  expectOptionCases(
      cases, [this](const Start& s) { return run(s); }, c);
  // After "--" the name is the path, switches before it still count.
  const Outcome odd = run({"oxlist", {"/C", "--", "-ODD.TXT"}});
  // The heading shows that the word after "--" became the path, and the missing entry line shows
  // that /C before it still counts.
  EXPECT_NE(odd.output.find(" Directory of C:\\-ODD.TXT"), std::string::npos) << odd.output;
  EXPECT_EQ(odd.output.find("\n\r-ODD.TXT "), std::string::npos) << odd.output;  // no container
  const Outcome root = run({"oxlist", {"--", "/P"}});                            // the host path /P, not the switch
  EXPECT_NE(root.output.find(" Directory of Z:\\P"), std::string::npos) << root.output;
  const Outcome plain = run({"oxlist", {"--", "-ODD.TXT"}});
  EXPECT_NE(plain.output.find("\n\r-ODD.TXT "), std::string::npos) << plain.output;
  // The DOS words stay as they were: a pattern is a pattern, /P/C the switches.
  const Outcome dos = run({"oxlist", {"/P/C"}});
  EXPECT_EQ(dos.status, 0);
  EXPECT_EQ(dos.output.find("-ODD.TXT"), std::string::npos);
  EXPECT_EQ(run({"oxlist", {"/?"}}).status, 0);
}

TEST_F(CommandLine, MonitorChecksItsWordsAndDirectoryBeforeTheTerminal) {
  fs::create_directories(c / "games");
  // Exists on the host but is put on no drive by the case that mounts Z: on C:'s directory.
  fs::create_directories(root_ / "elsewhere");
  writeHostFile(c / "hello.prg", "\x01\x08"s);
  const auto usage = [](const std::string& line) { return "diskmon: " + line + "\nTry 'diskmon --help'.\n"; };
  const std::string twoNames = "usage: diskmon [DIRECTORY]  or  diskmon --export CONTAINER [LISTING] [--force]";
  // run() gives the program no terminal, so the full screen can never start. The "Not a terminal"
  // message thus proves that the words and the directory were accepted first, and every other
  // message that they were looked at earlier.
  const std::vector<OptionCase> cases = {
      {{"diskmon", {"--bogus"}}, 2, usage("unknown option --bogus"), ""},
      {{"diskmon", {"-V"}}, 2, usage("unknown option -V"), ""},
      {{"diskmon", {"games", "--bogus"}}, 2, usage("unknown option --bogus"), ""},
      {{"diskmon", {"games", "other"}}, 2, usage(twoNames), ""},
      {{"diskmon", {"--export"}}, 2, usage("usage: diskmon --export CONTAINER [LISTING] [--force]"), ""},
      {{"diskmon", {"nope"}}, 1, "diskmon: Path not found: C:\\NOPE\n", ""},
      {{"diskmon", {(c / "nope").string()}},
       1,
       "diskmon: Path not found: C:\\NOPE (" + (c / "nope").string() + ")\n",
       ""},
      {{"diskmon", {"./nope"}}, 1, "diskmon: Path not found: C:\\NOPE (./nope)\n", ""},
      {{"diskmon", {"./nope/dir"}}, 1, "diskmon: Path not found: C:\\NOPE\\DIR (./nope/dir)\n", ""},
      {{"diskmon", {"./hello.prg"}}, 1, "diskmon: Path not found: C:\\HELLO.PRG (./hello.prg)\n", ""},
      {{"diskmon", {(root_ / "nope").string() + "/"}}, 1, "*", ""},
      {{"diskmon", {"/nope"}}, 1, "diskmon: Path not found: /nope\n", ""},
      // On no drive: Z: is mounted elsewhere, so nothing holds the directory.
      {{"diskmon", {(root_ / "elsewhere").string()}, {"ORVEX_DRIVES=Z=" + c.string()}},
       1,
       "diskmon: Path not found: " + (root_ / "elsewhere").string() + "\n",
       ""},
      // Present: the checks pass, and only then the terminal is asked for.
      {{"diskmon", {"games"}}, 1, "diskmon: Not a terminal: the screen needs one\n", ""},
      {{"diskmon", {"--", (c / "games").string()}}, 1, "diskmon: Not a terminal: the screen needs one\n", ""},
  };
  expectOptionCases(
      cases, [this](const Start& s) { return run(s); }, c);
}

// ------------------------------------------------------ listings as JSON ---

// Runs a shell command; its exit status.
int shellStatus(const std::string& command) {
  // Runs with the tests' own environment and directory, not with those that run() sets up.
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
}

// Runs a shell command; its standard output.
std::string shellOutput(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  // Without a pipe the result is empty, as it is for a command that prints nothing. The command's
  // exit status is not passed on, so a caller notices a failure only by the text it misses.
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

// Removes spaces only. For a text of nothing but spaces the first search gives npos, and npos + 1
// is 0, so all is erased; min then keeps the second erase within the empty text.
std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
  return text;
}

// What both forms tell of an entry.
struct EntryFacts {
  std::string kind;
  std::string size;  // "" for a directory
  std::string blocks, name, type;
  bool operator==(const EntryFacts&) const = default;
  // Lets a failed comparison print the facts instead of raw bytes.
  friend std::ostream& operator<<(std::ostream& out, const EntryFacts& f) {
    return out << f.kind << "|" << f.size << "|" << f.blocks << "|" << f.name << "|" << f.type;
  }
};

// The facts of the plain listing's entry lines, by DOS name.
std::map<std::string, EntryFacts> factsOfListing(const std::string& listing) {
  std::map<std::string, EntryFacts> facts;
  std::istringstream lines(listing);
  // Lines end with a line feed and then a carriage return, so splitting at the carriage return
  // leaves the line feed at the end of each piece. The length is tested before columns 28 and 31
  // are looked at.
  for (std::string line; std::getline(lines, line, '\r');) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // An entry line: a name from the first column, its date at columns 27 to 34.
    if (line.size() < 42 || line.starts_with(" ") || line[28] != '-' || line[31] != '-') continue;
    EntryFacts f;
    const bool directory = line.substr(15, 11) == " <DIR>     ";
    f.kind = directory ? "directory" : "file";
    // Ten columns from 15 on, right-aligned, which is why the blanks have to go.
    if (!directory) f.size = trimmed(line.substr(15, 10));
    // Only containers have a second half after column 42; that is how they are told from plain
    // files.
    if (line.size() > 42) {
      const std::string half = line.substr(42);
      const std::size_t open = half.find('"'), close = half.find('"', open + 1);
      f.blocks = trimmed(half.substr(0, open));
      f.name = cp437::toUtf8(half.substr(open + 1, close - open - 1));  // the listing writes code page 437
      // Sixteen characters of name and the closing quote take 17 columns, then one separates. The
      // type thus stays at open + 19 although the quote moves with the name: after "ALPHA" it
      // closes at open + 6.
      f.type = trimmed(half.substr(open + 1 + 17 + 1));
      if (!directory) f.kind = "container";
    }
    if (directory) f.blocks = f.name = f.type = "";
    facts[trimmed(line.substr(0, 13))] = f;
  }
  return facts;
}

// The same facts from the JSON document, through jq.
std::map<std::string, EntryFacts> factsOfJson(const fs::path& document) {
  // jq prints one line of six tab-separated cells for each entry and replaces null by an empty
  // text. The path is put in single quotes, so it must not contain one.
  const std::string rows = shellOutput(
      "jq -r '.entries[] | [.dos_name, .kind, (if .kind == \"directory\" then \"\" else (.size|tostring) end), "
      "(.blocks // \"\" | tostring), (.name // \"\"), (.type // \"\")] | join(\"\\t\")' '" +
      document.string() + "'");
  std::map<std::string, EntryFacts> facts;
  std::istringstream lines(rows);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::istringstream row(line);
    for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
    // getline yields no cell after a final tab, so an entry without a type gives only five; the
    // missing one is added as an empty text.
    cells.resize(6);
    facts[cells[0]] = {cells[1], cells[2], cells[3], cells[4], cells[5]};
  }
  return facts;
}

// Adds a directory C:\GAMES with one of each kind of entry: two containers, two other files and a
// subdirectory. Every test is skipped where jq is missing, as the documents are read through it.
class JsonListing : public CommandLine {
 protected:
  void SetUp() override {
    CommandLine::SetUp();
    if (HasFatalFailure()) return;
    if (shellStatus("command -v jq >/dev/null") != 0) GTEST_SKIP() << "jq not installed";
    const fs::path g = c / "games";
    fs::create_directories(g / "sub");
    writeHostFile(g / "GAME.OVX", orvex::test::containerBytes("GREAT GAME", 0x82, 600, std::string(600, 'x')));
    // Two bytes beyond ASCII in the name, so the conversion from code page 437 is exercised in
    // both forms of listing.
    writeHostFile(g / "notes.ovx", orvex::test::containerBytes("SEQ\x81N\xE9", 0x81, 10, "0123456789"));
    writeHostFile(g / "Long Name.txt", "plain");
    writeHostFile(g / "old.prg", "\x01\x08old"s);
    // 1975 lies before 1980, the first year a DOS file date can express.
    orvex::test::setModificationTime(g / "old.prg", {1975, 6, 1, 12, 30, 15});
    orvex::test::setModificationTime(g / "GAME.OVX", {2024, 3, 14, 15, 7, 0});
  }

  // The document of a run, written to a file for jq, and the run.
  Outcome json(const std::vector<std::string>& arguments, const fs::path& document) {
    Outcome o = run({"oxlist", arguments});
    writeHostFile(document, o.output);
    return o;
  }
};

TEST_F(JsonListing, GivesTheFactsOfThePlainListing) {
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"/C"}, {"/P"}}) {
    SCOPED_TRACE(extra.empty() ? "plain" : extra[0]);
    std::vector<std::string> plainWords = {"games"}, jsonWords = {"--json", "games"};
    plainWords.insert(plainWords.end(), extra.begin(), extra.end());
    // With a switch the words become "--json /C games": it stands between the option and its
    // operand here and at the end in the plain run.
    jsonWords.insert(jsonWords.begin() + (extra.empty() ? 0 : 1), extra.begin(), extra.end());  // switches anywhere
    const Outcome plain = run({"oxlist", plainWords});
    const fs::path document = root_ / "io" / "listing.json";
    const Outcome o = json(jsonWords, document);
    ASSERT_EQ(o.status, 0) << o.errors;
    EXPECT_EQ(o.errors, "");
    // jq fails on text that is no valid JSON, which is checked by itself before the contents are
    // compared.
    EXPECT_EQ(shellStatus("jq -e . '" + document.string() + "' >/dev/null"), 0) << o.output;
    EXPECT_EQ(o.output.find('\r'), std::string::npos);
    EXPECT_EQ(o.output.back(), '\n');
    const auto listed = factsOfListing(plain.output);
    EXPECT_EQ(factsOfJson(document), listed);
    // Guards the comparison above, which two empty maps would pass as well.
    EXPECT_EQ(listed.count("GAME.OVX"), 1u);
    // /C lists containers only, so this text file must be gone from both forms.
    EXPECT_EQ(listed.count("LONGNA~1.TXT"), extra == std::vector<std::string>{"/C"} ? 0u : 1u);
  }
}

TEST_F(JsonListing, HoldsExactFactsTheListingCannotShow) {
  const fs::path g = c / "games";
  writeHostFile(g / "bad\xFFname.txt", "x");
  {
    // A sparse file of 5 GiB: its size past 32 bits.
    FILE* big = std::fopen((g / "BIG.BIN").c_str(), "w");
    ASSERT_NE(big, nullptr);
    // 5 times 2 to the 30th is 5368709120. The file is only extended, never written, so it needs
    // next to no disk space.
    ASSERT_EQ(::ftruncate(::fileno(big), 5LL << 30), 0);
    std::fclose(big);
  }
  const fs::path document = root_ / "io" / "exact.json";
  const Outcome o = json({"games", "--json"}, document);
  ASSERT_EQ(o.status, 0) << o.errors;
  // The filter goes into single quotes for the shell and may contain double quotes only. jq ends
  // its output with a line feed, which each expected text therefore carries.
  const auto field = [&](const std::string& filter) {
    return shellOutput("jq -r '" + filter + "' '" + document.string() + "'");
  };
  EXPECT_EQ(field(".directory.dos"), "C:\\GAMES\n");
  EXPECT_EQ(field(".directory.host"), (c / "games").string() + "\n");
  EXPECT_EQ(field(".entries[] | select(.dos_name==\"BIG.BIN\") | .size"), "5368709120\n");
  EXPECT_EQ(field(".entries[] | select(.dos_name==\"OLD.PRG\") | .mtime"), "1975-06-01T12:30:15+00:00\n");
  EXPECT_EQ(field(".entries[] | select(.dos_name==\"GAME.OVX\") | .mtime"), "2024-03-14T15:07:00+00:00\n");
  // As CSV, texts are quoted and numbers are not, so this also fixes the JSON types. The type byte
  // 0x82 is 130, and 600 bytes at 254 to a block take 3 blocks.
  EXPECT_EQ(field(".entries[] | select(.dos_name==\"GAME.OVX\") | [.kind, .type, .type_byte, .blocks] | @csv"),
            "\"container\",\"PRG\",130,3\n");
  EXPECT_EQ(field(".entries[] | select(.host_name==\"Long Name.txt\") | .dos_name"), "LONGNA~1.TXT\n");
  // The extended name through code page 437 (0x81 is u-umlaut, 0xE9 Theta), its bytes in hex.
  EXPECT_EQ(field(".entries[] | select(.dos_name==\"NOTES.OVX\") | .name"), "SEQ\xC3\xBCN\xCE\x98\n");
  // All 16 bytes of the field: the six of the name and ten zeros.
  EXPECT_EQ(field(".entries[] | select(.dos_name==\"NOTES.OVX\") | .name_hex"),
            "53455181"
            "4ee9"
            "00000000000000000000\n");
  // A host name that is no UTF-8: repaired, and its bytes beside it.
  EXPECT_EQ(field(".entries[] | select(.host_name_hex) | .host_name_hex"), "626164ff6e616d652e747874\n");
  // The select passes only entries that have the hex field. One line of output means that names in
  // proper UTF-8 go without it.
  EXPECT_EQ(field(".entries[] | select(.host_name_hex) | .host_name"), "bad\xEF\xBF\xBDname.txt\n");
  EXPECT_EQ(field("[.entries[] | select(.kind==\"directory\") | .host_name] | join(\",\")"), ".,..,sub\n");
}

// A program reading the document must not receive half of one, so each failure is a single line on
// standard error and nothing else.
TEST_F(JsonListing, FailuresLeaveStandardOutputEmpty) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {{"--json", "nope/dir/"}, 1, "oxlist: Path not found: C:\\NOPE\\DIR"},
      {{"--json", "./nope/"}, 1, "oxlist: Path not found: C:\\NOPE\\*.* (./nope/)\n"},
      {{"--json", "Q:"}, 1, "oxlist: Invalid drive: Q:\n"},
      {{"--inside", "--json", "games/GAME.OVX"},
       1,
       "oxlist: Not a tape, disk or PC64 image: C:\\GAMES\\GAME.OVX (games/GAME.OVX)\n"},
      {{"--inside", "--json", "none.d64"}, 1, "oxlist: File not found: C:\\NONE.D64\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.arguments[1]);
    const Outcome o = run({"oxlist", k.arguments});
    EXPECT_EQ(o.status, k.status);
    EXPECT_EQ(o.errors.find(k.errors), 0u) << o.errors;
    EXPECT_EQ(o.errors.find('\n'), o.errors.size() - 1) << o.errors;
    EXPECT_EQ(o.output, "");
  }
  // No match is no failure: an empty list.
  const fs::path document = root_ / "io" / "none.json";
  const Outcome none = json({"--json", "games\\*.XYZ"}, document);
  // A pattern that matches nothing in an existing directory counts as success here, unlike the
  // missing directories above.
  EXPECT_EQ(none.status, 0) << none.errors;
  EXPECT_EQ(shellOutput("jq -c .entries '" + document.string() + "'"), "[]\n");
}

TEST_F(JsonListing, InsideAnImageGivesTheFactsOfItsListing) {
  // cc1541 builds the disk image; without it there is nothing to look into.
  if (shellStatus("command -v cc1541 >/dev/null") != 0) GTEST_SKIP() << "cc1541 not installed";
  const fs::path g = c / "games";
  // With the load address 602 bytes, which is 3 blocks of 254; the 40 bytes of the other file fit
  // into one.
  writeHostFile(g / "one.prg", "\x01\x08" + std::string(600, 'a'));
  writeHostFile(g / "two.seq", std::string(40, 'b'));
  ASSERT_EQ(shellStatus("cd '" + g.string() +
                        "' && cc1541 -q -n 'my disk' -i 'ab' -T PRG -f first -w one.prg -T SEQ -f second -w "
                        "two.seq disk.d64 >/dev/null 2>&1"),
            0);
  const Outcome plain = run({"oxlist", {"--inside", "games/disk.d64"}});
  ASSERT_EQ(plain.status, 0) << plain.errors;
  const fs::path document = root_ / "io" / "disk.json";
  const Outcome o = json({"games/disk.d64", "--json", "--inside"}, document);
  ASSERT_EQ(o.status, 0) << o.errors;
  EXPECT_EQ(shellStatus("jq -e . '" + document.string() + "' >/dev/null"), 0) << o.output;
  // Each entry as the listing's line would show it.
  const std::string lines = shellOutput(
      "jq -r '.entries[] | \"\\(.blocks)|\\(.name)|\\(.type)|\\(.closed)|\\(.locked)\"' '" + document.string() + "'");
  // Builds from the plain listing the same lines that the filter above prints, so neither form is
  // measured against a fixed text.
  std::string expected;
  std::istringstream listed(plain.output);
  std::string header, line;
  // The first line is taken off before the loop, which looks only for a quote and would read a
  // quoted heading as an entry.
  std::getline(listed, header, '\r');
  while (std::getline(listed, line, '\r')) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // The closing line with the free blocks has no quote and drops out here.
    if (line.find('"') == std::string::npos) continue;
    const std::size_t open = line.find('"'), close = line.find('"', open + 1);
    const std::string blocks = trimmed(line.substr(0, open));
    const std::string name = line.substr(open + 1, close - open - 1);
    // With the opening quote at column 5, the mark of an unclosed file is at 23, the type at 24 to
    // 26 and the "<" of a locked one at 27, whatever the length of the name.
    const std::string rest = line.substr(open + 19);
    expected += blocks + "|" + name + "|" + rest.substr(0, 3) + "|" + (line[open + 18] == '*' ? "false" : "true") +
                "|" + (rest.size() > 3 && rest[3] == '<' ? "true" : "false") + "\n";
  }
  EXPECT_EQ(lines, expected) << plain.output;
  // Makes sure that entries were found at all, since two empty texts would be equal too.
  EXPECT_NE(expected.find("|FIRST|PRG|"), std::string::npos);
  const auto field = [&](const std::string& filter) {
    return shellOutput("jq -r '" + filter + "' '" + document.string() + "'");
  };
  // Given in small letters, the disk name and id are read back as capitals: 41 and 42 are the
  // codes of A and B.
  EXPECT_EQ(field(".image | [.kind, .format, .name, .id_hex[0:4]] | join(\",\")"), "disk,D64,MY DISK,4142\n");
  // The search starts at size - 3 to pass over the line end that closes the output, so it finds
  // the one before the last line; the 2 skips that line end itself.
  const std::string freeLine = plain.output.substr(plain.output.rfind("\n\r", plain.output.size() - 3) + 2);
  // The words are added to both sides alike; what is compared is the number of free blocks.
  EXPECT_EQ(field(".image.blocks_free") + " BLOCKS FREE.\n\r",
            freeLine.substr(0, freeLine.find(' ')) + "\n" + " BLOCKS FREE.\n\r");
}

}  // namespace
