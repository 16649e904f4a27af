// Throughput of the BASIC listing export, file to file through the buffered
// text file, beside a plain table-lookup copy of the same bytes in memory,
// and beside that copy written out as a file the plain way (a new file; an
// existing one replaced by a new file renamed over it). Prints all, their
// ratios and the peak memory of the process.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/container.h"
#include "diskmon/export.h"
#include "diskmon/tables.h"
#include "platform/dos/dos.h"
#include "platform/program/program.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kProgramSize = 38 * 1024;  // what a C64 holds for BASIC, near enough

// Tokenised line texts with quoted colour and cursor codes, the kind of
// program that fills a C64: PRINT "<red>SCORE<white>:"; S; ... : POKE ...
std::string lineText(unsigned n) {
  static const unsigned char colours[] = {0x1C, 0x05, 0x9E, 0x9F, 0x1E, 0x1F, 0x81, 0x90, 0x96, 0x9A};
  std::string text = "\x99 \"";
  text += static_cast<char>(colours[n % 10]);
  text += "SCORE";
  text += static_cast<char>(colours[(n + 3) % 10]);
  text += ":\x12";
  text += static_cast<char>(colours[(n + 7) % 10]);
  text += " \x92\x11\x9D\";S;\"";
  text += static_cast<char>(colours[(n + 5) % 10]);
  text += "LIVES\x93\";L:\x97 53280,X\xAA";
  text += std::to_string(n % 16);
  text += ":\x8B X\xB2";
  text += std::to_string(n % 7);
  text += " \xA7 \x89 100";
  return text;
}

std::string storedProgram() {
  std::string program;
  unsigned address = 0x0801;
  for (unsigned n = 1; program.size() + 80 < kProgramSize; ++n) {
    const std::string text = lineText(n);
    address += static_cast<unsigned>(text.size()) + 5;
    const unsigned number = n * 10 % 64000;
    program += static_cast<char>(address & 0xFF);
    program += static_cast<char>(address >> 8);
    program += static_cast<char>(number & 0xFF);
    program += static_cast<char>(number >> 8);
    program += text;
    program += '\0';
  }
  return program + std::string(2, '\0');
}

std::string containerBytes(const std::string& program) {
  const auto header = container::buildHeader(0x0801, static_cast<std::int32_t>(program.size()), "BENCH");
  return std::string(header.begin(), header.end()) + "\x01\x08" + program;
}

// The baseline: every byte through one 256-entry table of texts, into a new
// string, as the export gives a new listing.
std::string tableCopy(const diskmon::ListingTables& tables, const std::string& in) {
  std::string out;
  for (unsigned char byte : in) out += tables.fragment[byte];
  return out;
}

// The copy's bytes as a new file: open, one write, close.
void writeNewFile(const fs::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  const bool written = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (fd < 0 || ::close(fd) != 0 || !written) throw std::runtime_error("cannot write " + path.string());
}

// An existing file replaced the way that keeps it whole: the new bytes under
// another name, renamed over it. On ext4 the rename over an existing file
// starts writing the new data back (auto_da_alloc), a cost every such
// replacement pays.
void replaceFile(const fs::path& path, const std::string& bytes) {
  const fs::path temporary = path.parent_path() / ".COPY.TMP";
  writeNewFile(temporary, bytes);
  if (std::rename(temporary.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot rename to " + path.string());
}

// The fastest run: the one least disturbed by the rest of the machine.
double fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double mibPerSecond(std::size_t bytes, double seconds) {
  return static_cast<double>(bytes) / seconds / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(5, std::atoi(argv[1])) : 300;
  diskmon::ListingTables tables;
  if (!diskmon::buildTokenTables(diskmon::builtInTableText(), tables)) return 1;

  char pattern[] = "/tmp/orvex-export-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path root = pattern;
  const fs::path previous = fs::current_path();
  fs::current_path(root);
  dos::mountDrives({{'C', root.string()}});

  const std::string bytes = containerBytes(storedProgram());
  std::ofstream(root / "BENCH.OVX", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  std::string copied;
  std::vector<double> copyTimes, newFileTimes, replaceTimes, memoryTimes, copyNewTimes, copyReplaceTimes;
  std::size_t listingSize = 0;
  auto timed = [](auto&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  try {
    for (int run = -5; run < runs; ++run) {  // the first five warm the caches
      const double copy = timed([&] { copied = tableCopy(tables, bytes); });
      // A listing under a new name, the usual case; then the same name again,
      // which empties and rewrites the existing listing.
      fs::remove(root / "BENCH.LST");
      const double newFile =
          timed([&] { diskmon::writeListingFile(tables, "C:\\BENCH.OVX", "C:\\BENCH.LST", nullptr); });
      const double replace =
          timed([&] { diskmon::writeListingFile(tables, "C:\\BENCH.OVX", "C:\\BENCH.LST", nullptr); });
      std::string listing;
      const double memory = timed([&] {
        listing = diskmon::exportProgram(tables,
                                         std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
      });
      listingSize = listing.size();
      // The same two cases for the copy written out plainly, in the same turn.
      fs::remove(root / "COPY.LST");
      const double copyNew = timed([&] {
        copied = tableCopy(tables, bytes);
        writeNewFile(root / "COPY.LST", copied);
      });
      const double copyReplace = timed([&] {
        copied = tableCopy(tables, bytes);
        replaceFile(root / "COPY.LST", copied);
      });
      if (run < 0) continue;
      copyNewTimes.push_back(copyNew);
      copyReplaceTimes.push_back(copyReplace);
      copyTimes.push_back(copy);
      newFileTimes.push_back(newFile);
      replaceTimes.push_back(replace);
      memoryTimes.push_back(memory);
    }
  } catch (const dos::ProgramExit& exit) {
    std::fprintf(stderr, "export failed: %s\n", exit.report.c_str());
    return 1;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "reference failed: %s\n", failure.what());
    return 1;
  }
  if (fs::file_size(root / "BENCH.LST") != listingSize) {
    std::fprintf(stderr, "listing file and memory listing differ\n");
    return 1;
  }
  fs::current_path(previous);
  fs::remove_all(root);

  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  const double copy = fastest(copyTimes), newFile = fastest(newFileTimes), replace = fastest(replaceTimes),
               memory = fastest(memoryTimes);
  std::printf("export benchmark: container %zu bytes, listing %zu bytes, %d runs (fastest of each)\n", bytes.size(),
              listingSize, runs);
  auto line = [&](const char* what, double seconds) {
    std::printf("  %-52s %7.1f MiB/s %8.1f us  %5.2f x copy\n", what, mibPerSecond(bytes.size(), seconds),
                seconds * 1e6, seconds / copy);
  };
  line("plain table-lookup copy, memory to memory", copy);
  line("export walk, memory to memory", memory);
  line("export to a new listing file (buffered text file)", newFile);
  line("export replacing an existing listing file", replace);
  line("plain copy written to a new file", fastest(copyNewTimes));
  line("plain copy replacing a file (new file renamed over it)", fastest(copyReplaceTimes));
  std::printf("  goal: the export within 2 x the plain copy\n");
  std::printf("  peak memory: %.2f MiB (goal: under 8 MiB)\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  // For bench/export.sh: medians of the per-run ratios (each run takes its turns) and the peak.
  auto medianRatio = [&](const std::vector<double>& times, const std::vector<double>& reference) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < times.size(); ++i) ratios.push_back(times[i] / reference[i]);
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
  };
  std::printf("rows: %.6f %.6f %.6f %.4f %.4f %ld %.6f %.6f %.4f %.4f\n", median(newFileTimes), median(replaceTimes),
              median(copyTimes), medianRatio(newFileTimes, copyTimes), medianRatio(replaceTimes, copyTimes),
              usage.ru_maxrss, median(copyNewTimes), median(copyReplaceTimes), medianRatio(newFileTimes, copyNewTimes),
              medianRatio(replaceTimes, copyReplaceTimes));
  return 0;
}
