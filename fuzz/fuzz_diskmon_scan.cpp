// Container header bytes -> a file in a scratch \C64 -> the disk monitor's
// scan; the table it gives, copied a number of times that the first byte
// picks, is then painted after each move that the remaining bytes pick.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "diskmon/filetable.h"
#include "diskmon/listview.h"
#include "diskmon/monitor.h"
#include "diskmon/state.h"
#include "fuzz/require.h"
#include "platform/dos/dos.h"
#include "platform/screen/console.h"

namespace {

namespace fs = std::filesystem;

char scratchPath[4096];  // plain bytes: still there when the exit handler removes the drive

// The scratch drive C:, made current once per fuzzing process.
const fs::path& scratchDrive() {
  static const fs::path drive = [] {
    std::string pattern = (fs::temp_directory_path() / "fuzz-diskmon-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr);
    fs::create_directory(fs::path(pattern) / "C64");
    fs::current_path(pattern);
    dos::mountDrives({{'C', pattern}});
    std::snprintf(scratchPath, sizeof scratchPath, "%s", pattern.c_str());
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(scratchPath, ignored);
    });
    return fs::path(pattern);
  }();
  return drive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fs::path& drive = scratchDrive();
  {
    std::ofstream out(drive / "C64" / "FILE.OVX", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1),
              static_cast<std::streamsize>(std::min<std::size_t>(size - 1, 64)));
  }

  static diskmon::Monitor monitor;
  static const bool started = (diskmon::loadListingTables(monitor), true);
  (void)started;
  monitor.table.entries.clear();
  monitor.currentDirectory = "\\C64";
  diskmon::scanDirectory(monitor);
  require(diskmon::entryCount(monitor.table) >= 1 && diskmon::entryCount(monitor.table) <= 2);

  const int copies = data[0] % 48;
  const diskmon::FileEntry last = monitor.table.entries.back();
  for (int i = 0; i < copies; ++i) monitor.table.entries.push_back(last);
  diskmon::drawMainScreen(monitor);
  diskmon::paintFileList(monitor);
  void (*const moves[])(diskmon::Monitor&) = {diskmon::cursorUp, diskmon::cursorDown, diskmon::pageUp,
                                              diskmon::pageDown};
  for (std::size_t i = 65; i < size; ++i) {
    moves[data[i] % 4](monitor);
    diskmon::paintFileList(monitor);
    const diskmon::ViewState& view = monitor.view;
    const std::int32_t count = diskmon::entryCount(monitor.table);
    require(view.currentIndex >= 1 && view.currentIndex <= count);
    require(view.cursorLine >= 1 && view.cursorLine <= view.pageSize);
    require(view.currentIndex - view.cursorLine + view.pageSize <= count);
  }
  return 0;
}
