// Source bytes -> a file on a scratch drive -> the source analysis, and, for
// sources of modest length, the whole conversion into a second file.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/require.h"
#include "oxconv/convert.h"
#include "oxconv/source.h"
#include "platform/dos/dos.h"
#include "platform/program/program.h"
#include "platform/screen/console_testing.h"

namespace {

namespace fs = std::filesystem;

// The scratch drive C:, a directory beside the corpus, mounted once per
// fuzzing process. libFuzzer ends without running exit handlers, so each run
// first removes what runs that are gone left behind. The working directory
// stays where it is: libFuzzer keeps its corpus paths relative to it.
const fs::path& scratchDrive() {
  static const fs::path drive = [] {
    constexpr std::string_view prefix = "fuzz_analyse_source.drive.";
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(fs::current_path(), ignored)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with(prefix)) continue;
      const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
      if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0) fs::remove_all(entry.path(), ignored);
    }
    const fs::path path = fs::current_path() / (std::string(prefix) + std::to_string(getpid()));
    fs::create_directories(path);
    dos::mountDrives({{'C', path.string()}});
    return path;
  }();
  return drive;
}

void writeSource(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Runs one conversion; a failure report is an answer too, never a crash.
void convertQuietly(oxconv::ConversionSettings& settings) {
  std::string output;
  std::string typed = "typed name\n";
  console::captureStandardOutput(&output);
  console::scriptLineInput(&typed);
  try {
    oxconv::convertSource(settings);
  } catch (const dos::ProgramExit&) {
  }
  console::scriptLineInput(nullptr);
  console::captureStandardOutput(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& drive = scratchDrive();

  // The pure analysis, with a source name taken from the input's first bytes.
  std::array<unsigned char, oxconv::kWindowSize> window{};
  std::copy_n(data, std::min(size, window.size()), window.begin());
  const std::string_view name(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 20));
  const oxconv::SourceAnalysis pure = oxconv::analyseWindow(window.data(), static_cast<std::int32_t>(size), name);
  require(pure.kind >= 0 && pure.kind <= 3);
  require(pure.defaultName.size() <= std::max<std::size_t>(name.size(), 16));

  // The same bytes as a file.
  writeSource(drive / "SOURCE.BIN", data, size);
  oxconv::SourceAnalysis onDisk;
  try {
    onDisk = oxconv::analyseSource("C:\\SOURCE.BIN");
  } catch (const dos::ProgramExit&) {
    require(false);
  }
  const oxconv::SourceAnalysis expected =
      oxconv::analyseWindow(window.data(), static_cast<std::int32_t>(size), "C:\\SOURCE.BIN");
  require(onDisk.kind == expected.kind && onDisk.dataLength == expected.dataLength);
  require(onDisk.loadAddress == expected.loadAddress && onDisk.dataStart == expected.dataStart);
  require(onDisk.defaultName == expected.defaultName);

  // Whole conversions stay small enough to run thousands of times a second.
  if (onDisk.dataLength > (1 << 20)) return 0;
  oxconv::ConversionSettings settings;
  settings.sourceName = "C:\\SOURCE.BIN";
  settings.destinationName = "C:\\RESULT.BIN";
  settings.promptForName = size > 0 && (data[size - 1] & 1);
  convertQuietly(settings);
  const std::int64_t length = onDisk.dataLength;
  const std::int64_t want = onDisk.kind == oxconv::kindContainer ? std::max<std::int64_t>(length + 2, 0)
                                                                 : 256 + std::max<std::int64_t>(length, 0);
  std::error_code error;
  require(static_cast<std::int64_t>(fs::file_size(drive / "RESULT.BIN", error)) == want && !error);
  return 0;
}
