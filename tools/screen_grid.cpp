// screen_grid: runs the disk monitor headless on a directory and writes the
// 80x25 screen it shows.
//   screen_grid DIRECTORY BINFILE TEXTFILE [KEY...]
// DIRECTORY is mounted as drive C:, so the monitor starts in its C64
// subdirectory when there is one. KEYs (UP, DOWN, PGUP, PGDN or a single
// character such as T) are pressed first; the screen is taken when the
// monitor waits for the next key.
// BINFILE gets the grid in the binary-text form that ansilove renders:
// per cell the CP437 character byte, then the attribute byte (background in
// the high nibble, foreground in the low), 160 bytes a row, no escape
// sequences, so no byte of a file name can act as a control.
// TEXTFILE gets the same grid as text, to compare in tests: 25 rows of
// characters in UTF-8 (code 0 as a blank), a blank line, and 25 rows of
// attributes, two hex digits a cell.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diskmon/monitor.h"
#include "diskmon/state.h"
#include "platform/dos/dos.h"
#include "platform/names/cp437.h"
#include "platform/program/program.h"
#include "platform/screen/console.h"

namespace {

constexpr int kDriveC = 2;  // 0 = A

// A key name as the console hands out its key text; empty for an unknown name.
std::string keyText(std::string_view name) {
  struct Named {
    std::string_view name;
    char scanCode;
  };
  static constexpr Named kExtended[] = {{"UP", 'H'}, {"DOWN", 'P'}, {"PGUP", 'I'}, {"PGDN", 'Q'}};
  for (const Named& key : kExtended)
    if (name == key.name) return std::string(1, '\0') + key.scanCode;
  return name.size() == 1 ? std::string(name) : std::string();
}

unsigned char attribute(const console::Cell& cell) {
  return static_cast<unsigned char>((cell.background & 0x07) << 4 | (cell.foreground & 0x0F));
}

std::string binaryGrid(const console::Screen& screen) {
  std::string bytes;
  for (const console::Cell& cell : screen.cells) {
    bytes += static_cast<char>(cell.character);
    bytes += static_cast<char>(attribute(cell));
  }
  return bytes;
}

std::string textGrid(const console::Screen& screen) {
  std::string text;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const unsigned char c = console::readCell(screen, row, column);
      cp437::appendUtf8(text, c == 0 ? char32_t{' '} : cp437::toUnicode(c));
    }
    text += '\n';
  }
  text += '\n';
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const unsigned char a = attribute(console::cellAt(screen, row, column));
      text += kHex[a >> 4];
      text += kHex[a & 0x0F];
    }
    text += '\n';
  }
  return text;
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

// The monitor from its start to the moment it waits for a key after the scripted ones.
console::Screen shownScreen(const std::vector<std::string>& keys) {
  console::HeadlessTerminal terminal;
  terminal.keys.assign(keys.begin(), keys.end());
  auto monitor = std::make_unique<diskmon::Monitor>();
  monitor->console.terminal = &terminal;
  try {
    diskmon::runMonitor(*monitor);
  } catch (const console::KeysExhausted&) {
  }
  return terminal.shown;
}

int run(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: screen_grid DIRECTORY BINFILE TEXTFILE [KEY...]\n");
    return 2;
  }
  std::error_code error;
  const std::filesystem::path directory = std::filesystem::canonical(argv[1], error);
  if (error || chdir(directory.c_str()) != 0) {
    std::fprintf(stderr, "screen_grid: cannot enter %s\n", argv[1]);
    return 1;
  }
  std::vector<std::string> keys;
  for (int i = 4; i < argc; ++i) {
    keys.push_back(keyText(argv[i]));
    if (keys.back().empty()) {
      std::fprintf(stderr, "screen_grid: unknown key %s\n", argv[i]);
      return 2;
    }
  }
  dos::mountDrives({{'C', directory.string()}});
  dos::selectDrive(kDriveC);
  const console::Screen screen = shownScreen(keys);
  if (!writeFile(argv[2], binaryGrid(screen)) || !writeFile(argv[3], textGrid(screen))) {
    std::fprintf(stderr, "screen_grid: cannot write the grid\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return dos::runProgram("screen_grid", run, argc, argv); }
