// The fault suite: the converter and the disk monitor's export under real
// faults. Signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL) arrive at
// chosen points of a large conversion and of an export: the writer's test
// hook (ORVEX_TEST_WRITER) stops the program at its k-th write or just
// before the finished file is named, the signal is sent, then SIGCONT. A
// real full disk (a small tmpfs, mounted as root in the test's own mount
// namespace), a file size limit, a read-only mount and a directory the user
// may not write end a run with the failure report. After every ending the
// directory holds what it held before or the finished file, never a part of
// one; the hidden temporary of file systems without unnamed files is removed
// on every signal that can be caught. The same endings on an image being
// rewritten (oxconv --to-image, the monitor's D inside an image) leave the
// old image whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/image_write.h"
#include "diskmon/export.h"
#include "diskmon/tables.h"
#include "diskmon/texts.h"
#include "tests/scratch_drive.h"
#include "tests/tmux_harness.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;
using Snapshot = std::map<std::string, std::string>;
using orvex::test::readHostFile;
using orvex::test::TmuxOptions;
using orvex::test::TmuxSession;
using orvex::test::treeSnapshot;
using orvex::test::writeHostFile;

const std::string kOxconv = std::string(ORVEX_BINARY_DIR) + "/oxconv/oxconv";
const std::string kDiskmon = std::string(ORVEX_BINARY_DIR) + "/diskmon/diskmon";
const std::vector<std::string> kNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};

// ------------------------------------------------------------ endings ---

// Where the writer stops itself for the signal.
enum class Point { none, firstWrite, middleWrite, lateWrite, beforeName };

// How the writer is made to work: as the host allows (unnamed files here),
// as on a file system without unnamed files, or with unnamed files that
// cannot be linked (the bytes are copied to a hidden file at the end).
enum class Path { usual, hidden, noLink };

// What the directory holds afterwards.
enum class Left {
  before,       // exactly what it held before
  finished,     // what it held before, with the finished destination in place
  hiddenOnTop,  // what it held before, and one hidden temporary of the destination beside it
};

std::string writerHook(Path path, Point point, long middle, long late) {
  std::string hook = path == Path::hidden ? "no-tmpfile," : path == Path::noLink ? "no-link," : "";
  switch (point) {
    case Point::none: break;
    case Point::firstWrite: hook += "stop-at-write=1"; break;
    case Point::middleWrite: hook += "stop-at-write=" + std::to_string(middle); break;
    case Point::lateWrite: hook += "stop-at-write=" + std::to_string(late); break;
    case Point::beforeName: hook += "stop-at-name"; break;
  }
  return hook;
}

// Checks what a directory holds against what it held before, the finished
// destination `name` and the expected ending. A hidden temporary left on
// top must hold `finished` too, unless that is empty.
void expectLeft(const Snapshot& after, const Snapshot& before, const std::string& name, const Bytes& finished,
                Left left) {
  Snapshot expected = before;
  if (left == Left::finished) expected[name] = finished;
  if (left == Left::hiddenOnTop) {
    // The one entry that is new is a hidden temporary of the destination.
    Snapshot rest = after;
    int hidden = 0;
    for (auto it = rest.begin(); it != rest.end();) {
      const bool temporary = !before.contains(it->first) && it->first.rfind("." + name + ".", 0) == 0;
      hidden += temporary ? 1 : 0;
      it = temporary ? rest.erase(it) : std::next(it);
    }
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(rest, before);
    for (const auto& [file, bytes] : after) {
      if (!rest.contains(file) && !finished.empty()) {
        EXPECT_TRUE(bytes == finished) << file << " is not complete";
      }
    }
    return;
  }
  EXPECT_EQ(after.size(), expected.size());
  for (const auto& [file, bytes] : expected) {
    ASSERT_TRUE(after.contains(file)) << file << " is missing";
    EXPECT_TRUE(after.at(file) == bytes) << file << " is not what it should be (" << after.at(file).size() << " bytes, "
                                         << bytes.size() << " expected)";
  }
  for (const auto& [file, bytes] : after) EXPECT_TRUE(expected.contains(file)) << file << " was left behind";
}

// ---------------------------------------------------- the converter run ---

struct Outcome {
  int status = -1;  // exit status, or 128 + N after signal N, as the shell says
  std::string output, report;
};

struct ConverterRun {
  std::vector<std::string> arguments = {};   // after the program name
  std::vector<std::string> prefix = {};      // run through this (setpriv ...), or directly
  fs::path home = {};                        // C: and the working directory
  std::string hook = {};                     // ORVEX_TEST_WRITER
  std::optional<rlim_t> fileSizeLimit = {};  // RLIMIT_FSIZE in bytes
  int signal = 0;                            // sent once the writer has stopped itself
  bool hangupIgnored = false;                // started as nohup starts a program
  std::function<void()> whileStopped = {};   // done once the writer has stopped itself, before SIGCONT
};

std::string exitText(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  return "stopped";
}

Outcome runConverter(const ConverterRun& run, const fs::path& io) {
  std::vector<std::string> words = run.prefix;
  words.push_back(kOxconv);
  words.insert(words.end(), run.arguments.begin(), run.arguments.end());
  const pid_t child = fork();
  if (child == 0) {
    // As a shell starts a program: default actions, nothing blocked.
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGPIPE}) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (run.hangupIgnored) signal(SIGHUP, SIG_IGN);
    if (run.fileSizeLimit) {
      const rlimit limit{*run.fileSizeLimit, *run.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (chdir(run.home.c_str()) != 0) _exit(120);
    setenv("HOME", run.home.c_str(), 1);
    setenv("ORVEX_DRIVES", "", 1);
    if (run.hook.empty())
      unsetenv("ORVEX_TEST_WRITER");
    else
      setenv("ORVEX_TEST_WRITER", run.hook.c_str(), 1);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open((io / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((io / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(121);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  Outcome outcome;
  if (child < 0) return outcome;
  int status = 0;
  if (run.signal != 0 || run.whileStopped) {
    waitpid(child, &status, WUNTRACED);
    EXPECT_TRUE(WIFSTOPPED(status)) << "the writer did not reach its stop: " << exitText(status);
    if (WIFSTOPPED(status)) {
      if (run.whileStopped) run.whileStopped();
      if (run.signal != 0) kill(child, run.signal);
      kill(child, SIGCONT);
    }
  }
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.output = readHostFile(io / "stdout");
  outcome.report = readHostFile(io / "stderr");
  return outcome;
}

// A scratch home (C:) and a place for the programs' output beside it.
class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    // SIGQUIT and the crashes would leave core files: none from this test's
    // programs (tmux and what it runs inherit the limit).
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    base_ = orvex::test::makeScratchDirectory("orvex-fault");
    ASSERT_FALSE(base_.empty());
    home_ = base_ / "home";
    io_ = base_ / "io";
    fs::create_directories(home_);
    fs::create_directories(io_);
  }
  void TearDown() override {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
    orvex::test::removeScratchDirectory(base_);
  }

  // Runs as root in a mount namespace of this test's own, so that the mounts
  // it makes are seen by no one else; false (with the reason) otherwise.
  bool ownMountNamespace(std::string& why) {
    if (geteuid() != 0) {
      why = "mounting a file system needs root";
      return false;
    }
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      why = std::string("no mount namespace of our own: ") + std::strerror(errno);
      return false;
    }
    return true;
  }

  // A tmpfs of `bytes` on `directory` (made first), a real disk that fills
  // up; false (with the reason) when it cannot be mounted.
  bool mountSmallDisk(const fs::path& directory, std::size_t bytes, std::string& why) {
    fs::create_directories(directory);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return false;
    }
    mounts_.push_back(directory);
    return true;
  }

  // `directory` again, read-only (a bind mount of itself); false (with the
  // reason) when it cannot be mounted.
  bool makeReadOnly(const fs::path& directory, std::string& why) {
    if (mount(directory.c_str(), directory.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      why = std::string("cannot bind-mount: ") + std::strerror(errno);
      return false;
    }
    mounts_.push_back(directory);
    if (mount(nullptr, directory.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      why = std::string("cannot make a bind mount read-only: ") + std::strerror(errno);
      return false;
    }
    return true;
  }

  // Whether the file system of `directory` makes unnamed files that can be
  // named later; where not, the writer takes the hidden temporary.
  static bool unnamedFilesWork(const fs::path& directory) {
    const int fd = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool reachable = access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) == 0;
    close(fd);
    return reachable;
  }

  // Lets the unprivileged user into the scratch directories, and no further.
  void openToNobody() {
    for (const fs::path& p : {base_, home_, io_}) fs::permissions(p, fs::perms::all, fs::perm_options::add);
  }

  fs::path base_, home_, io_;
  std::vector<fs::path> mounts_;
};

// ------------------------------------------------ conversions, signals ---

// 3 MB of data: some 11,800 writes of 254 bytes and single bytes.
constexpr std::size_t kSourceSize = 3'000'000;
constexpr long kMiddleWrite = 6000, kLateWrite = 11500;

Bytes sourceProgram() {
  Bytes bytes = "\x00\x10";
  bytes.reserve(kSourceSize + 2);
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < kSourceSize; ++i) {
    x = x * 1103515245u + 12345u;
    bytes += static_cast<char>(x >> 24);
  }
  return bytes;
}

class Conversion : public Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    writeHostFile(home_ / "big.prg", source());
  }
  static const Bytes& source() {
    static const Bytes bytes = sourceProgram();
    return bytes;
  }
  // The finished destination, from a run without faults in a directory of its own.
  Bytes finished() {
    const fs::path reference = base_ / "reference";
    fs::create_directories(reference);
    writeHostFile(reference / "big.prg", source());
    const Outcome o = runConverter({.arguments = {"big.prg", "out.ovx"}, .home = reference}, io_);
    EXPECT_EQ(o.status, 0) << o.report;
    return readHostFile(reference / "out.ovx");
  }
  Outcome convert(ConverterRun run) {
    run.home = run.home.empty() ? home_ : run.home;
    if (run.arguments.empty()) run.arguments = {"big.prg", "out.ovx"};
    return runConverter(run, io_);
  }
};

struct SignalCase {
  const char* name;
  int signal;
  Point point;
  Path path;
  bool existing;  // an old destination is there
  Left left;
};

// Cases show as their names in failure messages.
void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class ConversionSignals : public Conversion, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(ConversionSignals, LeaveNothingButAFinishedFile) {
  const SignalCase& c = GetParam();
  if (c.path != Path::hidden && !unnamedFilesWork(home_))
    GTEST_SKIP() << "the file system of " << home_ << " makes no unnamed files (O_TMPFILE)";
  if (c.existing) writeHostFile(home_ / "out.ovx", "the old destination");
  const Snapshot before = treeSnapshot(home_);
  const Outcome o = convert({.hook = writerHook(c.path, c.point, kMiddleWrite, kLateWrite), .signal = c.signal});
  EXPECT_EQ(o.status, 128 + c.signal) << o.output << o.report;
  EXPECT_EQ(o.report, "");
  EXPECT_EQ(o.output.find("File converted."), std::string::npos) << o.output;
  // The destination is complete once it is about to be named.
  const bool complete = c.left == Left::finished || (c.left == Left::hiddenOnTop && c.point == Point::beforeName);
  expectLeft(treeSnapshot(home_), before, "out.ovx", complete ? finished() : "", c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ConversionSignals,
    ::testing::Values(
        // Unnamed until complete: every signal, SIGKILL too, leaves nothing.
        SignalCase{"sigint_first_write_new", SIGINT, Point::firstWrite, Path::usual, false, Left::before},
        SignalCase{"sigterm_middle_replacing", SIGTERM, Point::middleWrite, Path::usual, true, Left::before},
        SignalCase{"sighup_late_replacing", SIGHUP, Point::lateWrite, Path::usual, true, Left::before},
        SignalCase{"sigquit_middle_new", SIGQUIT, Point::middleWrite, Path::usual, false, Left::before},
        SignalCase{"sigkill_first_write_new", SIGKILL, Point::firstWrite, Path::usual, false, Left::before},
        SignalCase{"sigkill_late_replacing", SIGKILL, Point::lateWrite, Path::usual, true, Left::before},
        SignalCase{"sigabrt_middle_new", SIGABRT, Point::middleWrite, Path::usual, false, Left::before},
        SignalCase{"sigint_before_the_name_new", SIGINT, Point::beforeName, Path::usual, false, Left::before},
        // Between the hidden link and the rename the orderly signals wait:
        // the destination is replaced whole, then the signal ends the program.
        SignalCase{"sigterm_between_link_and_rename", SIGTERM, Point::beforeName, Path::usual, true, Left::finished},
        SignalCase{"sighup_between_link_and_rename", SIGHUP, Point::beforeName, Path::usual, true, Left::finished},
        // The one window: SIGKILL there leaves the complete hidden link.
        SignalCase{"sigkill_between_link_and_rename", SIGKILL, Point::beforeName, Path::usual, true, Left::hiddenOnTop},
        // Without unnamed files the handler removes the hidden temporary...
        SignalCase{"hidden_sigint_first_write_new", SIGINT, Point::firstWrite, Path::hidden, false, Left::before},
        SignalCase{"hidden_sigterm_middle_replacing", SIGTERM, Point::middleWrite, Path::hidden, true, Left::before},
        SignalCase{"hidden_sighup_late_new", SIGHUP, Point::lateWrite, Path::hidden, false, Left::before},
        SignalCase{"hidden_sigquit_before_the_name", SIGQUIT, Point::beforeName, Path::hidden, true, Left::before},
        SignalCase{"hidden_sigabrt_middle_replacing", SIGABRT, Point::middleWrite, Path::hidden, true, Left::before},
        // ...which SIGKILL gives no chance to.
        SignalCase{"hidden_sigkill_middle", SIGKILL, Point::middleWrite, Path::hidden, true, Left::hiddenOnTop},
        // A link refused at the end: the copy to a hidden file is removed too.
        SignalCase{"no_link_sigterm_before_the_name", SIGTERM, Point::beforeName, Path::noLink, true, Left::before},
        SignalCase{"no_link_sigint_before_the_name_new", SIGINT, Point::beforeName, Path::noLink, false, Left::before}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

TEST_F(Conversion, HangupIgnoredByNohupStaysIgnored) {
  writeHostFile(home_ / "out.ovx", "the old destination");
  const Outcome o = convert({.hook = writerHook(Path::hidden, Point::middleWrite, kMiddleWrite, kLateWrite),
                             .signal = SIGHUP,
                             .hangupIgnored = true});
  EXPECT_EQ(o.status, 0) << o.report;
  EXPECT_EQ(o.output, "\nConverting PC-DOS file to OVX format.\nFile converted.\n");
  EXPECT_EQ(treeSnapshot(home_), (Snapshot{{"big.prg", source()}, {"out.ovx", finished()}}));
}

TEST_F(Conversion, EveryWayOfWritingGivesTheSameFile) {
  const Bytes expected = finished();
  for (const Path path : {Path::usual, Path::hidden, Path::noLink}) {
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(path)) + (existing ? " replacing" : " new"));
      fs::remove(home_ / "out.ovx");
      if (existing) {
        writeHostFile(home_ / "out.ovx", "old");
        fs::permissions(home_ / "out.ovx", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                        fs::perm_options::replace);
      }
      const Outcome o = convert({.hook = writerHook(path, Point::none, 0, 0)});
      ASSERT_EQ(o.status, 0) << o.report;
      EXPECT_EQ(o.output, "\nConverting PC-DOS file to OVX format.\nFile converted.\n");
      EXPECT_TRUE(readHostFile(home_ / "out.ovx") == expected);
      EXPECT_EQ(treeSnapshot(home_).size(), 2u);
      if (existing) {
        EXPECT_EQ(fs::status(home_ / "out.ovx").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
      }
    }
  }
}

// ------------------------------------------------- conversions, faults ---

struct FaultCase {
  const char* name;
  Path path;
  bool existing;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

const auto kFaultCases =
    ::testing::Values(FaultCase{"new", Path::usual, false}, FaultCase{"replacing", Path::usual, true},
                      FaultCase{"hidden_new", Path::hidden, false}, FaultCase{"hidden_replacing", Path::hidden, true});
const auto kFaultName = [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); };

class ConversionFaults : public Conversion, public ::testing::WithParamInterface<FaultCase> {
 protected:
  // Converts into `directory` (below C:, as `dosDirectory`) and expects the
  // failure report `failure` naming the destination, and the directory as before.
  void expectRefused(const fs::path& directory, const std::string& dosDirectory, const std::string& failure,
                     ConverterRun run) {
    const Snapshot before = treeSnapshot(directory);
    run.arguments = {"big.prg", dosDirectory + "\\out.ovx"};
    run.hook = writerHook(GetParam().path, Point::none, 0, 0);
    const Outcome o = convert(run);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.report, "oxconv: " + failure + ": C:\\" + dosDirectory + "\\OUT.OVX\n");
    EXPECT_EQ(o.output, "\nConverting PC-DOS file to OVX format.\n");
    expectLeft(treeSnapshot(directory), before, "out.ovx", "", Left::before);
  }
  void putOldDestination(const fs::path& directory) {
    if (GetParam().existing) writeHostFile(directory / "out.ovx", "the old destination");
  }
};

TEST_P(ConversionFaults, FullDiskLeavesTheDirectoryAsItWas) {
  std::string why;
  if (!ownMountNamespace(why)) GTEST_SKIP() << why;
  if (!mountSmallDisk(home_ / "small", 256 * 1024, why)) GTEST_SKIP() << why;
  putOldDestination(home_ / "small");
  writeHostFile(home_ / "small" / "other.dat", Bytes(100000, 'o'));
  expectRefused(home_ / "small", "SMALL", "Disk full", {});
}

TEST_P(ConversionFaults, FileSizeLimitLeavesTheDirectoryAsItWas) {
  fs::create_directories(home_ / "dest");
  putOldDestination(home_ / "dest");
  expectRefused(home_ / "dest", "DEST", "Disk full", {.fileSizeLimit = 64 * 1024});
}

TEST_P(ConversionFaults, ReadOnlyMountIsAccessDenied) {
  std::string why;
  if (!ownMountNamespace(why)) GTEST_SKIP() << why;
  fs::create_directories(home_ / "ro");
  putOldDestination(home_ / "ro");
  if (!makeReadOnly(home_ / "ro", why)) GTEST_SKIP() << why;
  expectRefused(home_ / "ro", "RO", "Access denied", {});
}

TEST_P(ConversionFaults, DirectoryTheUserMayNotWriteIsAccessDenied) {
  if (geteuid() != 0) GTEST_SKIP() << "switching to the unprivileged user (setpriv) needs root";
  openToNobody();
  fs::create_directories(home_ / "theirs");
  putOldDestination(home_ / "theirs");
  fs::permissions(home_ / "theirs",
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec,
                  fs::perm_options::replace);
  expectRefused(home_ / "theirs", "THEIRS", "Access denied", {.prefix = kNobody});
}

TEST_P(ConversionFaults, ReadOnlyDestinationIsKept) {
  fs::create_directories(home_ / "keep");
  writeHostFile(home_ / "keep" / "out.ovx", "read-only");
  fs::permissions(home_ / "keep" / "out.ovx", fs::perms::owner_read | fs::perms::group_read, fs::perm_options::replace);
  expectRefused(home_ / "keep", "KEEP", "Access denied", {});
}

TEST_P(ConversionFaults, FileTheUserMayNotWriteIsAccessDenied) {
  if (geteuid() != 0) GTEST_SKIP() << "switching to the unprivileged user (setpriv) needs root";
  openToNobody();
  // A directory everyone may write, without the sticky bit: the directory
  // alone would allow the rename over root's file.
  fs::create_directories(home_ / "shared");
  fs::permissions(home_ / "shared", fs::perms::all, fs::perm_options::replace);
  writeHostFile(home_ / "shared" / "out.ovx", "root's file");
  fs::permissions(home_ / "shared" / "out.ovx",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::replace);
  expectRefused(home_ / "shared", "SHARED", "Access denied", {.prefix = kNobody});
  EXPECT_EQ(fs::status(home_ / "shared" / "out.ovx").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

INSTANTIATE_TEST_SUITE_P(Faults, ConversionFaults, kFaultCases, kFaultName);

TEST_F(Conversion, FileTheUserMayWriteIsReplacedInASharedDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "switching to the unprivileged user (setpriv) needs root";
  openToNobody();
  fs::create_directories(home_ / "shared");
  fs::permissions(home_ / "shared", fs::perms::all, fs::perm_options::replace);
  writeHostFile(home_ / "shared" / "out.ovx", "anyone's file");
  fs::permissions(home_ / "shared" / "out.ovx",
                  fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec),
                  fs::perm_options::replace);
  const Outcome o = convert({.arguments = {"big.prg", "shared\\out.ovx"}, .prefix = kNobody});
  ASSERT_EQ(o.status, 0) << o.report;
  EXPECT_EQ(o.report, "");
  EXPECT_TRUE(readHostFile(home_ / "shared" / "out.ovx") == finished());
}

// ---------------------------------------------------------- long paths ---

// A directory below `base` whose path is `length` bytes long, made of
// components of up to 200 bytes.
fs::path directoryOfLength(const fs::path& base, std::size_t length) {
  std::string path = base.string();
  while (path.size() + 1 < length) path += "/" + std::string(std::min<std::size_t>(200, length - path.size() - 1), 'D');
  fs::create_directories(path);
  return path;
}

// The whole path of the destination is 4,089 bytes: the names the writer
// gives on the way must fit as well as the destination's own.
TEST_F(Conversion, DestinationAtTheLengthLimitIsCreatedAndReplaced) {
  const fs::path directory = directoryOfLength(home_, 4089 - std::string("/x.ovx").size());
  const fs::path destination = directory / "x.ovx";
  ASSERT_EQ(destination.string().size(), 4089u);
  const Bytes expected = finished();
  for (const Path path : {Path::usual, Path::hidden, Path::noLink}) {
    SCOPED_TRACE(static_cast<int>(path));
    fs::remove(destination);
    for (const char* step : {"create", "replace"}) {
      SCOPED_TRACE(step);
      const Outcome o =
          convert({.arguments = {"big.prg", destination.string()}, .hook = writerHook(path, Point::none, 0, 0)});
      ASSERT_EQ(o.status, 0) << o.report;
      EXPECT_TRUE(readHostFile(destination) == expected);
      EXPECT_EQ(treeSnapshot(directory).size(), 1u);
    }
  }
}

// ------------------------------------------ a source shortened meanwhile ---

struct ShrinkCase {
  const char* name;
  bool fromContainer;  // the source is a container, converted to a raw file
  std::size_t cutTo;   // the source's length once shortened
  Path path;
  bool existing;
};

void PrintTo(const ShrinkCase& c, std::ostream* out) { *out << c.name; }

class ShrinkingSource : public Conversion, public ::testing::WithParamInterface<ShrinkCase> {};

// The writer stops in the middle of the copy, another program shortens the
// source, the writer goes on: what is left of the source is not the data.
TEST_P(ShrinkingSource, IsAReadFaultAndNothingIsWritten) {
  const ShrinkCase& c = GetParam();
  if (c.path != Path::hidden && !unnamedFilesWork(home_))
    GTEST_SKIP() << "the file system of " << home_ << " makes no unnamed files (O_TMPFILE)";
  const std::string source = c.fromContainer ? "big.ovx" : "big.prg";
  const std::string destination = c.fromContainer ? "out.prg" : "out.ovx";
  if (c.fromContainer) writeHostFile(home_ / source, finished());
  if (c.existing) writeHostFile(home_ / destination, "the old destination");
  Snapshot before = treeSnapshot(home_);
  const fs::path sourcePath = home_ / source;
  const Outcome o = convert({.arguments = {source, destination},
                             .hook = writerHook(c.path, Point::middleWrite, kMiddleWrite, kLateWrite),
                             .whileStopped = [&] { fs::resize_file(sourcePath, c.cutTo); }});
  EXPECT_EQ(o.status, 1) << o.output;
  const std::string dosSource = c.fromContainer ? "BIG.OVX" : "BIG.PRG";
  EXPECT_EQ(o.report, "oxconv: Read fault: C:\\" + dosSource + "\n");
  EXPECT_EQ(o.output.find("File converted."), std::string::npos) << o.output;
  before[source].resize(c.cutTo);
  expectLeft(treeSnapshot(home_), before, destination, "", Left::before);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, ShrinkingSource,
    ::testing::Values(ShrinkCase{"raw_cut_in_half_new", false, kSourceSize / 2, Path::usual, false},
                      ShrinkCase{"raw_cut_to_nothing_replacing", false, 0, Path::usual, true},
                      ShrinkCase{"raw_cut_near_the_end_replacing", false, kSourceSize - 100, Path::usual, true},
                      ShrinkCase{"hidden_raw_cut_in_half_replacing", false, kSourceSize / 2, Path::hidden, true},
                      ShrinkCase{"container_cut_in_half_new", true, kSourceSize / 2, Path::usual, false},
                      ShrinkCase{"container_cut_to_its_header_replacing", true, 256, Path::usual, true},
                      ShrinkCase{"container_cut_near_the_end_new", true, kSourceSize - 100, Path::usual, false},
                      ShrinkCase{"hidden_raw_cut_near_the_end_new", false, kSourceSize - 100, Path::hidden, false}),
    [](const ::testing::TestParamInfo<ShrinkCase>& info) { return std::string(info.param.name); });

// A source that grows meanwhile is converted as it was looked at.
TEST_F(Conversion, SourceGrownMeanwhileGivesTheFileAsItWas) {
  const fs::path sourcePath = home_ / "big.prg";
  const Outcome o =
      convert({.hook = writerHook(Path::usual, Point::middleWrite, kMiddleWrite, kLateWrite), .whileStopped = [&] {
                 std::ofstream more(sourcePath, std::ios::binary | std::ios::app);
                 more << Bytes(5000, 'g');
               }});
  ASSERT_EQ(o.status, 0) << o.report;
  EXPECT_TRUE(readHostFile(home_ / "out.ovx") == finished());
}

// ---------------------------------------------------- the export, in diskmon ---

// About 1,200 lines of sixty PRINT tokens: some 75 KB of container, 500 KB
// of listing, written in twenty-odd blocks (they grow with the lines).
constexpr long kExportMiddleWrite = 12, kExportLateWrite = 20;

Bytes exportContainer() {
  Bytes program;
  unsigned address = 0x0801;
  const Bytes text(60, '\x99');
  for (unsigned line = 1; line <= 1200; ++line) {
    address += 2 + 2 + static_cast<unsigned>(text.size()) + 1;
    program += static_cast<char>(address & 0xFF);
    program += static_cast<char>(address >> 8);
    program += static_cast<char>(line & 0xFF);
    program += static_cast<char>(line >> 8);
    program += text + '\0';
  }
  program += Bytes(2, '\0');
  return orvex::test::containerBytes("GAME", 0x82, static_cast<std::int32_t>(program.size()), program);
}

Bytes listingOf(const Bytes& container) {
  diskmon::ListingTables tables;
  EXPECT_TRUE(diskmon::buildTokenTables(diskmon::builtInTableText(), tables));
  return diskmon::exportProgram(tables,
                                std::span(reinterpret_cast<const unsigned char*>(container.data()), container.size()));
}

bool isStopped(pid_t pid) {
  const std::string stat = readHostFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
}

// Waits until the monitor's writer has stopped itself (the writer's test
// hook), then sends it `signal` and lets it go on.
void signalAtTheWritersStop(TmuxSession& session, int signal) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  pid_t pid = 0;
  while (std::chrono::steady_clock::now() < deadline && !((pid = session.programPid()) > 0 && isStopped(pid)))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(pid > 0 && isStopped(pid)) << "the writer did not reach its stop";
  if (pid > 0) {
    kill(pid, signal);
    kill(pid, SIGCONT);
  }
}

struct ExportRun {
  std::string hook = {};
  std::vector<std::string> prefix = {};  // run diskmon through this
  int signal = 0;                        // sent once the writer has stopped itself
  bool quitAfter = false;                // Escape follows, to end a run that goes well
};

class Export : public Scratch {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux not installed";
    Scratch::SetUp();
    fs::create_directories(c64());
  }
  fs::path c64() const { return home_ / "C64"; }
  static const Bytes& container() {
    static const Bytes bytes = exportContainer();
    return bytes;
  }
  void putGame() { writeHostFile(c64() / "GAME.OVX", container()); }

  // Starts diskmon in \C64, exports GAME.OVX's listing as OUT.LST and, with
  // a signal, sends it once the writer has stopped itself. Gives the session
  // once the program has ended.
  std::unique_ptr<TmuxSession> exportListing(const ExportRun& run) {
    TmuxOptions options;
    options.workingDirectory = "/";
    options.environment = {{"HOME", home_.string()}, {"ORVEX_DRIVES", ""}, {"ORVEX_TEST_WRITER", run.hook}};
    std::vector<std::string> command = run.prefix;
    command.push_back(kDiskmon);
    auto s = std::make_unique<TmuxSession>(command, options);
    EXPECT_TRUE(s->waitForText(diskmon::text::kMenuControl)) << s->screenText();
    s->sendKeys({"Down"});
    s->sendText("e");
    EXPECT_TRUE(s->waitForText(diskmon::text::kExportLabel)) << s->screenText();
    s->sendText("out.lst");
    EXPECT_TRUE(s->waitForText("OUT.LST")) << s->screenText();
    s->sendKeys({"Enter"});
    if (run.quitAfter) s->sendKeys({"Escape"});
    if (run.signal != 0) signalAtTheWritersStop(*s, run.signal);
    EXPECT_TRUE(s->waitExit(10000)) << s->screenText();
    return s;
  }
};

class ExportSignals : public Export, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(ExportSignals, LeaveTheOldListingOrTheFinishedOneAndGiveTheTerminalBack) {
  const SignalCase& c = GetParam();
  if (c.path != Path::hidden && !unnamedFilesWork(c64()))
    GTEST_SKIP() << "the file system of " << c64() << " makes no unnamed files (O_TMPFILE)";
  putGame();
  if (c.existing) writeHostFile(c64() / "OUT.LST", "the old listing\r\n");
  const Snapshot before = treeSnapshot(c64());
  const auto s =
      exportListing({.hook = writerHook(c.path, c.point, kExportMiddleWrite, kExportLateWrite), .signal = c.signal});
  EXPECT_EQ(s->exitStatus(), 128 + c.signal);
  // No failure report (the shell around it may say how the program ended).
  EXPECT_EQ(s->stderrText().find("diskmon:"), std::string::npos) << s->stderrText();
  if (c.signal != SIGKILL) {
    EXPECT_TRUE(s->terminalRestored()) << s->restoreReport();
  }
  expectLeft(treeSnapshot(c64()), before, "OUT.LST", c.left == Left::finished ? listingOf(container()) : "", c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ExportSignals,
    ::testing::Values(
        SignalCase{"sigint_first_write_new", SIGINT, Point::firstWrite, Path::usual, false, Left::before},
        SignalCase{"sigterm_middle_replacing", SIGTERM, Point::middleWrite, Path::usual, true, Left::before},
        SignalCase{"sighup_late_replacing", SIGHUP, Point::lateWrite, Path::usual, true, Left::before},
        SignalCase{"sigkill_middle_replacing", SIGKILL, Point::middleWrite, Path::usual, true, Left::before},
        SignalCase{"sigterm_between_link_and_rename", SIGTERM, Point::beforeName, Path::usual, true, Left::finished},
        SignalCase{"hidden_sigint_middle_new", SIGINT, Point::middleWrite, Path::hidden, false, Left::before},
        SignalCase{"hidden_sigterm_before_the_name", SIGTERM, Point::beforeName, Path::hidden, true, Left::before},
        SignalCase{"hidden_sigquit_first_write", SIGQUIT, Point::firstWrite, Path::hidden, true, Left::before}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

class ExportFaults : public Export, public ::testing::WithParamInterface<FaultCase> {
 protected:
  // Exports and expects the failure report `failure` naming the listing, the
  // terminal given back and \C64 as it was.
  void expectRefused(const std::string& failure, ExportRun run) {
    const Snapshot before = treeSnapshot(c64());
    run.hook = writerHook(GetParam().path, Point::none, 0, 0);
    const auto s = exportListing(run);
    EXPECT_EQ(s->exitStatus(), 1);
    EXPECT_EQ(s->stderrText(), "diskmon: " + failure + ": C:\\C64\\OUT.LST\n");
    EXPECT_TRUE(s->terminalRestored()) << s->restoreReport();
    expectLeft(treeSnapshot(c64()), before, "OUT.LST", "", Left::before);
  }
  void putOldListing() {
    if (GetParam().existing) writeHostFile(c64() / "OUT.LST", "the old listing\r\n");
  }
};

TEST_P(ExportFaults, FullDiskLeavesTheListingAsItWas) {
  std::string why;
  if (!ownMountNamespace(why)) GTEST_SKIP() << why;
  if (!mountSmallDisk(c64(), 192 * 1024, why)) GTEST_SKIP() << why;
  putGame();
  putOldListing();
  expectRefused("Disk full", {});
}

TEST_P(ExportFaults, FileSizeLimitLeavesTheListingAsItWas) {
  putGame();
  putOldListing();
  expectRefused("Disk full", {.prefix = {"sh", "-c", "ulimit -f 128; exec \"$0\""}});
}

TEST_P(ExportFaults, ReadOnlyMountIsAccessDenied) {
  std::string why;
  if (!ownMountNamespace(why)) GTEST_SKIP() << why;
  putGame();
  putOldListing();
  if (!makeReadOnly(c64(), why)) GTEST_SKIP() << why;
  expectRefused("Access denied", {});
}

TEST_P(ExportFaults, DirectoryTheUserMayNotWriteIsAccessDenied) {
  if (geteuid() != 0) GTEST_SKIP() << "switching to the unprivileged user (setpriv) needs root";
  openToNobody();
  putGame();
  putOldListing();
  fs::permissions(c64(),
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec,
                  fs::perm_options::replace);
  expectRefused("Access denied", {.prefix = kNobody});
}

INSTANTIATE_TEST_SUITE_P(Faults, ExportFaults, kFaultCases, kFaultName);

TEST_F(Export, VanishedContainerLeavesTheOldListing) {
  putGame();
  writeHostFile(c64() / "OUT.LST", "the old listing\r\n");
  TmuxOptions options;
  options.workingDirectory = "/";
  options.environment = {{"HOME", home_.string()}, {"ORVEX_DRIVES", ""}};
  TmuxSession s({kDiskmon}, options);
  ASSERT_TRUE(s.waitForText(diskmon::text::kMenuControl)) << s.screenText();
  fs::remove(c64() / "GAME.OVX");
  const Snapshot before = treeSnapshot(c64());
  s.sendKeys({"Down"});
  s.sendText("e");
  ASSERT_TRUE(s.waitForText(diskmon::text::kExportLabel)) << s.screenText();
  s.sendText("out.lst");
  s.sendKeys({"Enter"});
  // Another program changed the file: a box says so and the monitor goes on.
  ASSERT_TRUE(s.waitForText(std::string(diskmon::text::kChangedOne) + "GAME.OVX")) << s.screenText();
  EXPECT_EQ(treeSnapshot(c64()), before);
  s.sendText("x");
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitExit()) << s.screenText();
  EXPECT_EQ(s.exitStatus(), 0) << s.stderrText();
  EXPECT_TRUE(s.terminalRestored()) << s.restoreReport();
  EXPECT_EQ(treeSnapshot(c64()), before);
}

TEST_F(Export, SuccessReplacesTheOldListingWhole) {
  putGame();
  writeHostFile(c64() / "OUT.LST", Bytes(600000, 'x'));
  for (const Path path : {Path::usual, Path::hidden, Path::noLink}) {
    const auto s = exportListing({.hook = writerHook(path, Point::none, 0, 0), .quitAfter = true});
    EXPECT_EQ(s->exitStatus(), 0) << s->stderrText();
    EXPECT_TRUE(readHostFile(c64() / "OUT.LST") == listingOf(container()));
    EXPECT_EQ(treeSnapshot(c64()).size(), 2u);
  }
}

// ------------------------------------------------- images being rewritten ---

// A D64 of three programs, 174,848 bytes, laid out by the suite's writer.
Bytes threeFileDisk() {
  namespace write = image::write;
  Bytes bytes = write::formatImage(write::Format::d64, "GAMES", "01");
  const auto form = write::formOf(bytes);
  for (const char* name : {"ONE", "TWO", "THREE"}) {
    Bytes program = "\x01\x08";
    for (int i = 0; i < 3000; ++i) program += static_cast<char>((i * 7 + name[0]) & 0xFF);
    EXPECT_EQ(write::addFile(bytes, *form, {write::paddedName(name), 0x82, program}), write::AddFault::none);
  }
  return bytes;
}

class ImageRewrite : public Scratch {
 protected:
  fs::path c64() const { return home_ / "C64"; }
  void putImage() {
    fs::create_directories(c64());
    writeHostFile(c64() / "GAMES.D64", threeFileDisk());
  }

  // Starts diskmon in \C64, opens GAMES.D64 and scratches its first file
  // with D; with a signal, sends it once the writer has stopped itself.
  std::unique_ptr<TmuxSession> scratchFirstFile(const ExportRun& run) {
    TmuxOptions options;
    options.workingDirectory = "/";
    options.environment = {{"HOME", home_.string()}, {"ORVEX_DRIVES", ""}, {"ORVEX_TEST_WRITER", run.hook}};
    std::vector<std::string> command = run.prefix;
    command.push_back(kDiskmon);
    auto s = std::make_unique<TmuxSession>(command, options);
    EXPECT_TRUE(s->waitForText(diskmon::text::kMenuControl)) << s->screenText();
    s->sendKeys({"Down", "Enter"});
    EXPECT_TRUE(s->waitForText(diskmon::text::kMenuImage)) << s->screenText();
    s->sendKeys({"Down", "D"});
    if (run.quitAfter) s->sendKeys({"Escape"});
    if (run.signal != 0) signalAtTheWritersStop(*s, run.signal);
    EXPECT_TRUE(s->waitExit(10000)) << s->screenText();
    return s;
  }

  // oxconv --to-image GAMES.D64 SMALL.PRG in `directory` (C:\`dos`).
  Outcome addToImage(const fs::path& directory, const std::string& dos, ConverterRun run) {
    writeHostFile(home_ / "small.prg", Bytes("\x01\x08") + Bytes(2000, 's'));
    run.home = home_;
    run.arguments = {"--to-image", dos + "\\GAMES.D64", "small.prg"};
    (void)directory;
    return runConverter(run, io_);
  }
};

class ImageRewriteSignals : public ImageRewrite, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(ImageRewriteSignals, TheMonitorsDeleteLeavesTheOldImageWhole) {
  const SignalCase& c = GetParam();
  putImage();
  if (c.path != Path::hidden && !unnamedFilesWork(c64()))
    GTEST_SKIP() << "the file system of " << c64() << " makes no unnamed files (O_TMPFILE)";
  const Snapshot before = treeSnapshot(c64());
  const auto s = scratchFirstFile({.hook = writerHook(c.path, c.point, 1, 1), .signal = c.signal});
  EXPECT_EQ(s->exitStatus(), 128 + c.signal);
  EXPECT_EQ(s->stderrText().find("diskmon:"), std::string::npos) << s->stderrText();
  EXPECT_TRUE(s->terminalRestored()) << s->restoreReport();
  expectLeft(treeSnapshot(c64()), before, "GAMES.D64", "", Left::before);
}

TEST_P(ImageRewriteSignals, OxconvToImageLeavesTheOldImageWhole) {
  const SignalCase& c = GetParam();
  putImage();
  if (c.path != Path::hidden && !unnamedFilesWork(c64()))
    GTEST_SKIP() << "the file system of " << c64() << " makes no unnamed files (O_TMPFILE)";
  const Snapshot before = treeSnapshot(c64());
  const Outcome o = addToImage(c64(), "C64", {.hook = writerHook(c.path, c.point, 1, 1), .signal = c.signal});
  EXPECT_EQ(o.status, 128 + c.signal) << o.report;
  expectLeft(treeSnapshot(c64()), before, "GAMES.D64", "", Left::before);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ImageRewriteSignals,
    ::testing::Values(
        SignalCase{"sigint_first_write", SIGINT, Point::firstWrite, Path::usual, true, Left::before},
        SignalCase{"sigterm_first_write", SIGTERM, Point::firstWrite, Path::usual, true, Left::before},
        SignalCase{"hidden_sigterm_first_write", SIGTERM, Point::firstWrite, Path::hidden, true, Left::before},
        SignalCase{"hidden_sigint_before_the_name", SIGINT, Point::beforeName, Path::hidden, true, Left::before}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

class ImageRewriteFaults : public ImageRewrite, public ::testing::WithParamInterface<FaultCase> {
 protected:
  void expectMonitorRefused(ExportRun run) {
    const Snapshot before = treeSnapshot(c64());
    run.hook = writerHook(GetParam().path, Point::none, 0, 0);
    const auto s = scratchFirstFile(run);
    EXPECT_EQ(s->exitStatus(), 1);
    EXPECT_EQ(s->stderrText(), "diskmon: Disk full: C:\\C64\\GAMES.D64\n");
    EXPECT_TRUE(s->terminalRestored()) << s->restoreReport();
    expectLeft(treeSnapshot(c64()), before, "GAMES.D64", "", Left::before);
  }
  void expectOxconvRefused(ConverterRun run) {
    const Snapshot before = treeSnapshot(c64());
    run.hook = writerHook(GetParam().path, Point::none, 0, 0);
    const Outcome o = addToImage(c64(), "C64", run);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.report, "oxconv: Disk full: C:\\C64\\GAMES.D64\n");
    expectLeft(treeSnapshot(c64()), before, "GAMES.D64", "", Left::before);
  }
  // A disk too small for a second copy of the image.
  bool smallDisk(std::string& why) { return ownMountNamespace(why) && mountSmallDisk(c64(), 256 * 1024, why); }
};

TEST_P(ImageRewriteFaults, FullDiskLeavesTheImageAsItWasInTheMonitor) {
  std::string why;
  if (!smallDisk(why)) GTEST_SKIP() << why;
  putImage();
  expectMonitorRefused({});
}

TEST_P(ImageRewriteFaults, FullDiskLeavesTheImageAsItWasInOxconv) {
  std::string why;
  if (!smallDisk(why)) GTEST_SKIP() << why;
  putImage();
  expectOxconvRefused({});
}

TEST_P(ImageRewriteFaults, FileSizeLimitLeavesTheImageAsItWasInTheMonitor) {
  putImage();
  expectMonitorRefused({.prefix = {"sh", "-c", "ulimit -f 128; exec \"$0\""}});
}

TEST_P(ImageRewriteFaults, FileSizeLimitLeavesTheImageAsItWasInOxconv) {
  putImage();
  expectOxconvRefused({.fileSizeLimit = 128 * 1024});
}

const auto kImageFaultCases =
    ::testing::Values(FaultCase{"replacing", Path::usual, true}, FaultCase{"hidden_replacing", Path::hidden, true});
INSTANTIATE_TEST_SUITE_P(Faults, ImageRewriteFaults, kImageFaultCases, kFaultName);

}  // namespace
