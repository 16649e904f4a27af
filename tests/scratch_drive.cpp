/*
 * Gives tests their host file helpers, runs built programs through a shell, and implements the
 * fixture that sets up and takes down a scratch drive. SetUp saves the working directory, mount
 * table and TZ before it changes them, and TearDown puts them back before the directory is
 * removed. Both program runs end in runThrough, which passes input, output and errors through
 * files in `io` and reads them back into a ProgramRun. The root-only path first opens the way to
 * the drive, then runs a copy of the program as another user.
 */
#include "tests/scratch_drive.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <utility>

#include "common/container.h"

namespace orvex::test {

std::string readHostFile(const fs::path& path) {
  // A file that cannot be opened gives an iterator already at its end, so a missing file and an
  // empty one both read as "".
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeHostFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a failed last write shows in the stream state tested
  // next; left to the destructor, it would go unnoticed.
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

void writeHostFile(const fs::path& path, std::span<const unsigned char> bytes) {
  writeHostFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void expectGoldenFile(std::string_view name, std::string_view actual) {
  const fs::path path = fs::path(ORVEX_SOURCE_DIR) / "tests" / "golden" / name;
  // Only the presence of the variable counts, not its value. The comparison below still runs after
  // an update and reads back what was written.
  if (std::getenv("ORVEX_UPDATE_GOLDEN") != nullptr) {
    fs::create_directories(path.parent_path());
    writeHostFile(path, actual);
  }
  ASSERT_TRUE(fs::exists(path)) << "missing golden file " << path;
  const std::string expected = readHostFile(path);
  if (expected == actual) return;
  std::size_t start = 0;
  for (int line = 1;; ++line) {
    const std::size_t endE = expected.find('\n', start);
    const std::size_t endA = actual.find('\n', start);
    const std::string_view lineE =
        std::string_view(expected).substr(start, endE == std::string::npos ? endE : endE - start);
    const std::string_view lineA = actual.substr(start, endA == std::string::npos ? endA : endA - start);
    if (lineE != lineA || endE != endA || endE == std::string::npos) {
      ADD_FAILURE() << "golden " << name << ": line " << line << " differs\n  expected: " << lineE
                    << "\n  actual:   " << lineA;
      return;
    }
    start = endE + 1;
  }
}

std::string withoutVersion(std::string text) {
  const std::string version = std::string("V") + ORVEX_VERSION;
  // The search resumes one past the replaced "V", so it moves on through the text. No boundary is
  // checked: with version 1.00, "V1.001" becomes "V<version>1".
  for (auto at = text.find(version); at != std::string::npos; at = text.find(version, at + 1))
    text.replace(at, version.size(), "V<version>");
  return text;
}

void setModificationTime(const fs::path& path, UtcTime when) {
  std::tm tm{};
  // tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
  tm.tm_year = when.year - 1900;
  tm.tm_mon = when.month - 1;
  tm.tm_mday = when.day;
  tm.tm_hour = when.hour;
  tm.tm_min = when.minute;
  tm.tm_sec = when.second;
  // timegm reads the fields as UTC whatever TZ says, so the result does not depend on a fixture's
  // `utc` setting.
  const timespec moment{timegm(&tm), 0};
  const timespec times[2] = {moment, moment};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::string containerBytes(std::string_view name, unsigned char type, std::int32_t length, std::string_view data,
                           std::uint16_t loadAddress) {
  container::Header header = container::buildHeader(loadAddress, length, name);
  header[container::kTypeOffset] = type;
  std::string bytes(header.begin(), header.end());
  // The address goes low byte first: 0x0801 becomes 01 08.
  bytes += static_cast<char>(loadAddress & 0xFF);
  bytes += static_cast<char>(loadAddress >> 8);
  bytes += data;
  return bytes;
}

namespace {

// Runs `binary` through the words of `prefix` (none: directly), as runBuiltProgram describes.
ProgramRun runThrough(const std::vector<std::string>& prefix, const fs::path& binary,
                      const std::vector<std::string>& arguments, const fs::path& drive, const fs::path& io,
                      std::string_view input, std::optional<int> limitBlocks) {
  // `binary`, `drive` and `io` should be absolute: the shell changes to `drive` before it opens
  // the stream files, while the file helpers here work from the test's own directory.
  fs::create_directories(io);
  const auto quoted = [](const std::string& word) {
    std::string q = "'";
    // Nothing but a single quote is special inside single quotes, so each one closes the word,
    // adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  };
  std::string command = "cd " + quoted(drive.string()) + " && HOME=" + quoted(drive.string()) +
                        " ORVEX_DRIVES=" + quoted("C=" + drive.string()) + " sh -c '";
  if (limitBlocks) command += "ulimit -f " + std::to_string(*limitBlocks) + "; ";
  // The first word after the script becomes $0 and the rest "$@". exec replaces the inner shell,
  // so the program inherits the file size limit, which also covers its redirected output files.
  command += "exec \"$0\" \"$@\"'";
  for (const auto& word : prefix) command += " " + quoted(word);
  command += " " + quoted(binary.string());
  for (const auto& argument : arguments) command += " " + quoted(argument);
  writeHostFile(io / "stdin", input);
  command += " <" + quoted((io / "stdin").string()) + " >" + quoted((io / "stdout").string()) + " 2>" +
             quoted((io / "stderr").string());
  const int raw = std::system(command.c_str());
  ProgramRun run;
  // std::system adds an outer shell, which normally reports a program killed by signal 9 as exit
  // status 137. The second branch gives the same number when the signal ended the process that
  // std::system waited for.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  run.output = readHostFile(io / "stdout");
  run.report = readHostFile(io / "stderr");
  return run;
}

// The unprivileged user that permission cases run as when the tests run as root.
constexpr unsigned kNobody = 65534;

// Lets others enter `path`, read it and, when `writable`, write in it.
void openToOthers(const fs::path& path, bool writable = false) {
  fs::permissions(path, writable ? fs::perms::all : fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
}

// Opens the directories from `root` down to `target` to others, `target` for
// writing too when `writable`; false (and nothing opened) when `target`
// lies outside `root`.
bool openWayDown(const fs::path& root, const fs::path& target, bool writable) {
  // Compares names only. Below /tmp/x, the target /tmp/x/d gives "d", /tmp/x itself gives "." and
  // /tmp/y gives "../y", which is refused.
  const fs::path way = target.lexically_relative(root);
  if (way.empty() || *way.begin() == "..") return false;
  fs::path step = root;
  openToOthers(step, writable && step == target);
  for (const fs::path& part : way) {
    if (part == ".") continue;
    step /= part;
    openToOthers(step, writable && step == target);
  }
  return true;
}

}  // namespace

ProgramRun runBuiltProgram(const fs::path& binary, const std::vector<std::string>& arguments, const fs::path& drive,
                           const fs::path& io, std::string_view input, std::optional<int> limitBlocks) {
  return runThrough({}, binary, arguments, drive, io, input, limitBlocks);
}

std::map<std::string, std::string> treeSnapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    // Lexically: a symbolic link is named where it is, not where it points.
    const std::string name = item.path().lexically_relative(root).string();
    // Links are tested first because is_regular_file follows them and would record the target's
    // bytes.
    if (item.is_symlink())
      files[name] = "-> " + fs::read_symlink(item.path()).string();
    else if (item.is_regular_file())
      files[name] = readHostFile(item.path());
    else
      files[name] = "<dir>";
  }
  return files;
}

fs::path makeScratchDirectory(std::string_view prefix) {
  std::error_code error;
  const fs::path temporary = fs::temp_directory_path(error);
  if (error) return {};
  std::string pattern = (temporary / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp fills in the X's in place, hence the writable string, and makes the directory for its
  // owner alone.
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

void removeScratchDirectory(const fs::path& path) {
  if (path.empty()) return;
  std::error_code ignored;
  // Each directory gets its permissions back before the walk goes into it; links
  // are never followed, so nothing outside is changed.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::recursive_directory_iterator walk(path, ignored), end;
  // An error turns the iterator into the end iterator, which stops the walk; remove_all still
  // tries afterwards.
  for (; walk != end; walk.increment(ignored)) {
    if (!walk->is_symlink(ignored)) fs::permissions(walk->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path, ignored);
}

// ------------------------------------------------------------ fixture ---

namespace {

// `relative` below `root`; "" is the root itself, without a trailing "/".
fs::path below(const fs::path& root, const std::string& relative) { return relative.empty() ? root : root / relative; }

}  // namespace

ScratchDrive::ScratchDrive(ScratchLayout layout) : layout_(std::move(layout)) {}

void ScratchDrive::SetUp() {
  // Saved before anything can fail, since gtest calls TearDown even after a fatal failure in
  // SetUp.
  previous_ = fs::current_path();
  previousMounts_ = dos::mounts();
  if (layout_.utc) {
    if (const char* tz = std::getenv("TZ"))
      previousTz_ = tz;
    else
      previousTz_.reset();
    tzChanged_ = true;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  root_ = makeScratchDirectory(layout_.prefix);
  ASSERT_FALSE(root_.empty()) << "cannot make a scratch directory for " << layout_.prefix;
  for (const ScratchMount& drive : layout_.drives) fs::create_directories(below(root_, drive.directory));
  for (const std::string& directory : layout_.directories) fs::create_directories(below(root_, directory));
  fs::create_directories(below(root_, layout_.workingDirectory));
  fs::current_path(below(root_, layout_.workingDirectory));
  mountScratchDrives();
}

void ScratchDrive::TearDown() {
  std::error_code ignored;
  // Leaves the scratch directory before it is removed; otherwise the next SetUp could not read its
  // current directory.
  fs::current_path(previous_, ignored);
  dos::mountDrives(previousMounts_);
  if (tzChanged_) {
    if (previousTz_)
      ::setenv("TZ", previousTz_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
    tzChanged_ = false;
  }
  removeScratchDirectory(root_);
  // An empty root_ makes a repeated TearDown skip the removal.
  root_.clear();
}

fs::path ScratchDrive::driveRoot(char letter) const {
  for (const ScratchMount& drive : layout_.drives)
    if (drive.letter == letter) return below(root_, drive.directory);
  ADD_FAILURE() << "no scratch drive " << letter;
  return {};
}

ProgramRun ScratchDrive::runBuiltProgramUnprivileged(const fs::path& binary, const std::vector<std::string>& arguments,
                                                     const fs::path& drive, const fs::path& io,
                                                     std::string_view input) const {
  if (::geteuid() != 0) return runBuiltProgram(binary, arguments, drive, io, input);
  // Nobody may enter the scratch directory down to the drive and write on it.
  fs::create_directories(io);
  // Existing files on the drive keep their modes. `io` needs no write access for others, because
  // the shell opens the stream files as root before setpriv changes the user.
  if (!openWayDown(root_, drive, true) || !openWayDown(root_, io, false)) {
    ADD_FAILURE() << drive << " or " << io << " lies outside the scratch directory " << root_;
    return {};
  }
  // The build tree may lie where nobody may enter (a private home).
  const fs::path copy = io / binary.filename();
  fs::copy_file(binary, copy, fs::copy_options::overwrite_existing);
  openToOthers(copy);
  // setpriv executes the program in its own place, so the exit status is the program's. Clearing
  // the groups drops root's supplementary groups, which could still grant access.
  return runThrough({"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
                     "--clear-groups"},
                    copy, arguments, drive, io, input, std::nullopt);
}

void ScratchDrive::mountScratchDrives() const {
  std::vector<dos::Mount> mounts;
  for (const ScratchMount& drive : layout_.drives) mounts.push_back({drive.letter, driveRoot(drive.letter).string()});
  dos::mountDrives(mounts);
}

}  // namespace orvex::test
