#pragma once
// The disk monitor's records. One Monitor holds the whole program state and
// is passed by reference to the functions that need it, so tests can drive
// the program headless.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/image.h"
#include "platform/screen/console.h"

namespace diskmon {

// The kind of place an entry lies in.
enum class PlaceKind { hostDirectory, image };

// What a listed entry stands for, beyond its type byte.
enum class EntryKind {
  file,       // a container (or a PC64 file) in the host directory, or a file of the open image
  directory,  // a subdirectory or ".." (type code 6)
  image,      // a disk or tape image in the host directory, opened with Enter
};

// One listed container, subdirectory, image, or file of an image.
struct FileEntry {
  std::array<unsigned char, 16> name{};        // extended name or DOS name, space-filled (0x00-filled after a rename)
  std::int32_t blocks = 0;                     // size in 254-byte blocks; 0 for a directory
  std::int16_t flags = 0;                      // type code in bits 0-3, 0x40 locked, 0x80 closed
  std::array<unsigned char, 12> dosName{};     // 8.3 name, space-filled
  unsigned char tag = ' ';                     // 'X' when tagged
  PlaceKind place = PlaceKind::hostDirectory;  // where it lies: dosName in currentDirectory, or slot of the image
  EntryKind kind = EntryKind::file;
  std::int32_t slot = -1;   // a file of the open image: its index in the image's listing
  std::string_view format;  // an image: its kind ("D64", "D71", "D81", "T64"), shown as the type
};

// The image whose directory the list shows, read whole when it was opened.
struct OpenImage {
  std::string dosName;  // in currentDirectory; "" while the list shows the host directory
  std::string bytes;
  image::Listing listing;
  bool readOnly = false;  // the image's host file is read-only: nothing inside it is changed
};

// The entries of the current directory, entry 1 first. Starts with room for
// 1009 and grows, so no entry of a large directory is dropped.
struct FileTable {
  std::vector<FileEntry> entries;  // entries[k - 1] is entry k
};

inline std::int32_t entryCount(const FileTable& table) { return static_cast<std::int32_t>(table.entries.size()); }

// The list view's place in the table.
struct ViewState {
  std::int32_t currentIndex = 1;  // current entry, 0 when the table is empty
  std::int16_t cursorLine = 1;    // line of the current entry on the page, from 1
  std::int16_t pageSize = 20;     // list lines in use
};

// The export's two 256-entry tables.
struct ListingTables {
  std::array<std::string, 256> tokenText{};      // written for a byte outside quotes
  std::array<std::int16_t, 256> tokenKind{};     // 0 none, 1 plain character, 2 keyword (blanks around it)
  std::array<std::string, 256> fragment{};       // written for a byte inside quotes
  std::array<std::int16_t, 256> fragmentMark{};  // 1 once defined (load-time check only)
};

struct Monitor {
  console::Console console;             // the grid and the terminal showing it
  FileTable table;                      // entries of currentDirectory
  ViewState view;                       // cursor and page
  std::string currentDirectory = "\\";  // path on the current drive, no drive letter, "\" for the root
  std::string requestedDirectory;       // the start directory the command line named, as currentDirectory; "" for none
  std::array<bool, 16> shownTypes{};    // type codes the scan keeps
  ListingTables tables;                 // token and character tables of the export
  OpenImage image;                      // the image the list shows, if any
};

}  // namespace diskmon
