// Image bytes -> a file in a scratch \C64 (its extension picked by the first
// byte) -> the disk monitor's list of the directory; an image is opened,
// its screen drawn, every file read, dumped and made a container, and the
// image left again, with the cursor back on it.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "diskmon/listview.h"
#include "diskmon/monitor.h"
#include "diskmon/place.h"
#include "diskmon/state.h"
#include "diskmon/viewer.h"
#include "fuzz/require.h"
#include "platform/dos/dos.h"

namespace {

namespace fs = std::filesystem;

char scratchPath[4096];  // plain bytes: still there when the exit handler removes the drive

const fs::path& scratchDrive() {
  static const fs::path drive = [] {
    std::string pattern = (fs::temp_directory_path() / "fuzz-diskmon-image-XXXXXX").string();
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

constexpr std::array<const char*, 5> kNames = {"IMAGE.D64", "IMAGE.D71", "IMAGE.D81", "IMAGE.T64", "IMAGE.P00"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fs::path& drive = scratchDrive();
  for (const char* name : kNames) fs::remove(drive / "C64" / name);
  const char* name = kNames[data[0] % kNames.size()];
  {
    std::ofstream out(drive / "C64" / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }

  static diskmon::Monitor monitor;
  static const bool started = (diskmon::loadListingTables(monitor), true);
  (void)started;
  monitor.image = {};
  monitor.currentDirectory = "\\C64";
  diskmon::listPlace(monitor);
  require(diskmon::entryCount(monitor.table) >= 1 && diskmon::entryCount(monitor.table) <= 2);
  const diskmon::FileEntry last = monitor.table.entries.back();
  if (last.kind == diskmon::EntryKind::file) (void)diskmon::entryContainer(monitor, last);
  if (last.kind != diskmon::EntryKind::image || !diskmon::openImage(monitor, last)) return 0;

  diskmon::drawMainScreen(monitor);
  diskmon::paintFileList(monitor);
  for (const diskmon::FileEntry& entry : monitor.table.entries) {
    const std::string bytes = diskmon::entryBytes(monitor, entry);
    (void)diskmon::viewedFile(std::string(entry.name.begin(), entry.name.end()),
                              static_cast<unsigned char>(entry.flags), bytes);
    (void)diskmon::entryContainer(monitor, entry);
  }
  diskmon::leaveImage(monitor);
  require(diskmon::currentPlace(monitor) == diskmon::PlaceKind::hostDirectory);
  require(monitor.view.currentIndex == diskmon::entryCount(monitor.table));
  return 0;
}
