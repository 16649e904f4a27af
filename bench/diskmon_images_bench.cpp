// Headless timings of the disk monitor's library for bench/diskmon_images.sh,
// on drive C: as ORVEX_DRIVES mounts it:
//   diskmon_images_bench list RUNS IMAGE DIRECTORY
//       opening the image IMAGE (in the root of C:) and listing it, against
//       listing the host directory DIRECTORY (a DOS path) of the same files as
//       containers, in turns; prints "median_image median_directory median_ratio"
//       in seconds.
//   diskmon_images_bench copy RUNS IMAGE DIRECTORY OXCONV
//       "C" of every file of IMAGE (in the root of C:, which is also the
//       working directory) into containers beside it, against the process
//       OXCONV --all-entries IMAGE DIRECTORY, each into an empty directory, in
//       turns; prints "median_copy median_oxconv median_ratio" in seconds.
//   diskmon_images_bench scratch RUNS IMAGE
//       "D" inside the image IMAGE (in the root of C:) on its first file: the
//       image checked, changed, rewritten whole and read again; the image is
//       put back between runs; prints the median in seconds.
//   diskmon_images_bench view RUNS PROGRAM
//       the viewer's first screen of the container PROGRAM: its bytes read,
//       dumped and painted; prints the median in seconds.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "diskmon/commands.h"
#include "diskmon/image_commands.h"
#include "diskmon/image_edit.h"
#include "diskmon/monitor.h"
#include "diskmon/place.h"
#include "diskmon/state.h"
#include "diskmon/viewer.h"
#include "platform/dos/dos.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

diskmon::FileEntry hostEntry(const std::string& dosName, diskmon::EntryKind kind) {
  diskmon::FileEntry entry;
  entry.dosName.fill(' ');
  std::copy_n(dosName.begin(), std::min<std::size_t>(dosName.size(), 12), entry.dosName.begin());
  entry.kind = kind;
  return entry;
}

int list(int runs, const std::string& imageName, const std::string& directory) {
  diskmon::Monitor monitor;
  diskmon::loadListingTables(monitor);
  std::vector<double> image, host, ratio;
  const diskmon::FileEntry imageEntry = hostEntry(imageName, diskmon::EntryKind::image);
  for (int i = 0; i < runs; ++i) {
    monitor.image = {};
    monitor.currentDirectory = "\\";
    auto start = Clock::now();
    if (!diskmon::openImage(monitor, imageEntry)) return 1;
    const double a = seconds(Clock::now() - start);
    const std::size_t imageCount = monitor.table.entries.size();
    monitor.image = {};
    monitor.currentDirectory = directory;
    start = Clock::now();
    diskmon::listPlace(monitor);
    const double b = seconds(Clock::now() - start);
    if (imageCount != monitor.table.entries.size()) {
      std::fprintf(stderr, "the image lists %zu entries, the directory %zu\n", imageCount,
                   monitor.table.entries.size());
      return 1;
    }
    image.push_back(a);
    host.push_back(b);
    ratio.push_back(a / b);
  }
  std::printf("%.9f %.9f %.4f\n", median(image), median(host), median(ratio));
  return 0;
}

// Removes the containers a run wrote beside the image (every *.OVX of `directory`).
void removeContainers(const std::filesystem::path& directory) {
  for (const auto& file : std::filesystem::directory_iterator(directory))
    if (file.path().extension() == ".OVX") std::filesystem::remove(file.path());
}

int copy(int runs, const std::string& imageName, const std::string& directory, const char* oxconv) {
  console::HeadlessTerminal terminal;
  diskmon::Monitor monitor;
  monitor.console.terminal = &terminal;
  diskmon::loadListingTables(monitor);
  monitor.currentDirectory = "\\";
  if (!diskmon::openImage(monitor, hostEntry(imageName, diskmon::EntryKind::image))) return 1;
  const std::filesystem::path here = std::filesystem::current_path();
  std::vector<double> ours, theirs, ratio;
  // oxconv's lines go nowhere, as a script that only wants the files has it.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  for (int i = 0; i < runs; ++i) {
    removeContainers(here);
    diskmon::tagAll(monitor);
    terminal.keys = {" "};  // closes the summary
    auto start = Clock::now();
    diskmon::copyOut(monitor);
    const double a = seconds(Clock::now() - start);
    std::filesystem::remove_all(here / directory);
    std::filesystem::create_directory(here / directory);
    std::vector<std::string> words = {oxconv, "--all-entries", imageName, directory};
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    start = Clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, oxconv, &quiet, nullptr, arguments.data(), environ) != 0) return 1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const double b = seconds(Clock::now() - start);
    if (status != 0) return 1;
    ours.push_back(a);
    theirs.push_back(b);
    ratio.push_back(a / b);
  }
  removeContainers(here);
  std::printf("%.9f %.9f %.4f\n", median(ours), median(theirs), median(ratio));
  return 0;
}

int scratch(int runs, const std::string& imageName) {
  const std::filesystem::path path = std::filesystem::current_path() / imageName;
  std::string pristine;
  {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return 1;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) pristine.append(buffer, n);
    std::fclose(file);
  }
  console::HeadlessTerminal terminal;
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(pristine.data(), 1, pristine.size(), file) != pristine.size()) return 1;
    std::fclose(file);
    diskmon::Monitor monitor;
    monitor.console.terminal = &terminal;
    monitor.currentDirectory = "\\";
    diskmon::listPlace(monitor);  // the scan that lists the image, as the monitor starts
    const diskmon::FileEntry* listed = nullptr;
    for (const diskmon::FileEntry& entry : monitor.table.entries)
      if (entry.kind == diskmon::EntryKind::image) listed = &entry;
    if (listed == nullptr || !diskmon::openImage(monitor, *listed)) return 1;
    const std::size_t before = monitor.table.entries.size();
    monitor.view.currentIndex = 2;
    monitor.view.cursorLine = 2;
    const auto start = Clock::now();
    diskmon::scratchCurrentInImage(monitor);
    times.push_back(seconds(Clock::now() - start));
    if (monitor.table.entries.size() + 1 != before) {
      std::fprintf(stderr, "the file was not scratched\n");
      return 1;
    }
  }
  std::printf("%.9f\n", median(times));
  return 0;
}

int view(int runs, const std::string& program) {
  diskmon::Monitor monitor;
  diskmon::loadListingTables(monitor);
  monitor.currentDirectory = "\\";
  const diskmon::FileEntry entry = hostEntry(program, diskmon::EntryKind::file);
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    const diskmon::ViewedFile shown = diskmon::viewedFile("PROGRAM", 0x82, diskmon::entryBytes(monitor, entry));
    for (std::size_t k = 0; k < 23 && k < shown.lines.size(); ++k) {
      console::setCursor(monitor.console.screen, static_cast<int>(k) + 2, 1);
      console::writeText(monitor.console.screen, shown.lines[k]);
    }
    times.push_back(seconds(Clock::now() - start));
    if (shown.lines.empty()) return 1;
  }
  std::printf("%.9f\n", median(times));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  dos::initialise();
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "list" && argc == 5) return list(std::atoi(argv[2]), argv[3], argv[4]);
  if (mode == "copy" && argc == 6) return copy(std::atoi(argv[2]), argv[3], argv[4], argv[5]);
  if (mode == "view" && argc == 4) return view(std::atoi(argv[2]), argv[3]);
  if (mode == "scratch" && argc == 4) return scratch(std::atoi(argv[2]), argv[3]);
  std::fprintf(stderr,
               "usage: diskmon_images_bench list RUNS IMAGE DIRECTORY | copy RUNS IMAGE DIRECTORY OXCONV | view RUNS "
               "PROGRAM | scratch RUNS IMAGE\n");
  return 2;
}
