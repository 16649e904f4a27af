// The least a full-screen lister of a container directory must do, for the
// disk monitor's benchmark to compare against: read the directory, open each
// file and read its first 48 bytes, show a page of 20 names, move ten entries
// on each Page Down and redraw, end on Escape.
//   minimal_curses_list DIRECTORY
#include <curses.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Entry {
  std::string name;
  int blocks = 0;
  unsigned char type = 0;
};

std::vector<Entry> readDirectory(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return {};
  while (const dirent* item = ::readdir(dir)) {
    if (std::strcmp(item->d_name, ".") != 0) names.emplace_back(item->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());

  std::vector<Entry> entries;
  entries.reserve(names.size());
  for (const std::string& name : names) {
    Entry entry;
    entry.name = name;
    const int fd = ::open((directory + "/" + name).c_str(), O_RDONLY);
    if (fd >= 0) {
      std::array<unsigned char, 48> header{};
      if (::read(fd, header.data(), header.size()) >= 3 && std::memcmp(header.data(), "C64", 3) == 0) {
        entry.name.assign(reinterpret_cast<const char*>(&header[31]), 16);
        const long length = header[7] | header[8] << 8 | header[9] << 16 | static_cast<long>(header[10]) << 24;
        entry.blocks = static_cast<int>((length + 253) / 254);
        entry.type = header[4];
      }
      ::close(fd);
    }
    entries.push_back(entry);
  }
  return entries;
}

void drawPage(const std::vector<Entry>& entries, std::size_t first) {
  for (int line = 0; line < 20; ++line) {
    move(line + 1, 2);
    clrtoeol();
    const std::size_t k = first + static_cast<std::size_t>(line);
    if (k < entries.size()) printw("%5d  %-16.16s %02X", entries[k].blocks, entries[k].name.c_str(), entries[k].type);
  }
  mvprintw(23, 1, "%zu entries, ESC-Quit", entries.size());
  refresh();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: minimal_curses_list DIRECTORY\n");
    return 2;
  }
  initscr();
  // The disk monitor's wait for the rest of an escape sequence: ESCDELAY as
  // ncurses reads it, else 50 ms.
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(50);
  raw();
  noecho();
  keypad(stdscr, TRUE);
  curs_set(0);
  clear();
  refresh();

  const std::vector<Entry> entries = readDirectory(argv[1]);
  std::size_t first = 0;
  drawPage(entries, first);
  for (int key = getch(); key != 27 && key != ERR; key = getch()) {
    if (key == KEY_NPAGE && entries.size() > 20) first = std::min(first + 10, entries.size() - 20);
    if (key == KEY_PPAGE) first = first >= 10 ? first - 10 : 0;
    drawPage(entries, first);
  }
  endwin();
  return 0;
}
