/*
 * Turns a listing path into a full directory and asks the platform for a drive's free space,
 * serial and label. The directory query used here covers the default drive, so another drive's
 * directory is read by switching to it and back. The last serial read and the latest label search
 * result stay in the ListerState, where a later successful query replaces them.
 */
#include "oxlist/drives.h"

#include <algorithm>

#include "oxlist/texts.h"
#include "oxlist/writer.h"
#include "platform/program/program.h"

namespace oxlist {

namespace {

// In sectorsPerCluster this value marks the answer for a missing drive, so it has to be tested
// before the sizes are multiplied.
constexpr int kNoSuchDrive = 0xFFFF;
constexpr int kLabelMask = dos::attrVolumeLabel;

bool endsWith(std::string_view text, char c) { return !text.empty() && text.back() == c; }

char upperCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The drive number d (A = 1) a path names, or the current drive's.
int driveNumberOf(std::string_view path) {
  // The size test comes first so that path[1] exists; "D:GAMES" gives 4, while "GAMES" falls
  // through to the current drive.
  if (path.size() >= 2 && path[1] == ':') return driveNumber(path[0]);
  return currentDriveNumber();
}

// Another drive's current directory, read by making it current for a
// moment: the drive that was current before is current again afterwards.
std::string directoryOfDrive(ListerState& state, int drive) {
  // This text starts with the drive letter, so its first character is enough to switch back
  // afterwards.
  const std::string before = currentDriveDirectory();
  selectDrive(state, drive);
  std::string directory = currentDriveDirectory();
  selectDrive(state, driveNumber(before[0]));
  return directory;
}

std::string hexWord(std::uint32_t word) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(4, '0');
  // Digits come off the low end, so the text fills from the right: 0x1A2B puts B at index 3 first.
  // Bits above the low 16 are dropped.
  for (int i = 3; i >= 0; --i) {
    text[i] = kDigits[word & 0xF];
    word >>= 4;
  }
  return text;
}

}  // namespace

// Both 'c' and 'C' give 67 - 65 + 1 = 3. The unsigned cast keeps bytes above 0x7F from turning
// negative where char is signed.
int driveNumber(char letter) { return static_cast<unsigned char>(upperCase(letter)) - 'A' + 1; }

char driveLetter(int drive) { return static_cast<char>('A' + drive - 1); }

char currentDriveLetter() { return static_cast<char>('A' + dos::currentDrive()); }

int currentDriveNumber() { return dos::currentDrive() + 1; }

std::string currentDriveDirectory() {
  std::string path;
  dos::check(dos::currentDirectory(0, path), "current directory");
  std::string directory;
  directory.reserve(path.size() + 3);
  directory += currentDriveLetter();
  directory += ":\\";
  // Spaces and control bytes are left out. Without the cast, a signed char would make letters
  // above 0x7F negative and drop them too.
  for (char c : path) {
    if (static_cast<unsigned char>(c) > 32) directory += c;
  }
  return directory;
}

bool driveExists(int drive) {
  const auto& mounts = dos::mounts();
  return std::any_of(mounts.begin(), mounts.end(),
                     [drive](const dos::Mount& m) { return driveNumber(m.letter) == drive; });
}

void selectDrive(ListerState& state, int drive) {
  const int index = (drive - 1) & 0xFF;  // the platform counts A = 0
  dos::selectDrive(index);
  // Success is judged by asking which drive is current now.
  if (dos::currentDrive() != index) {
    writeLine(state, text::kInvalidDrive);
    // Exit status 1 always comes with a report on standard error.
    dos::failureReport(dos::invalidDrive, std::string(1, static_cast<char>('A' + index)) + ":");
  }
}

void requireNamedDrive(ListerState& state, std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return;
  // Looks the drive up among the mounts, so the default drive is not touched.
  if (driveExists(driveNumberOf(path))) return;
  writeLine(state, text::kInvalidDrive);
  dos::failureReport(dos::invalidDrive, path.substr(0, 2));
}

void parentDirectory(std::string& path) {
  // The closing backslash must go first, or the search below would find it and cut nothing:
  // "C:\GAMES\" becomes "C:\GAMES", then "C:\".
  if (endsWith(path, '\\')) path.pop_back();
  if (path.size() == 2 || endsWith(path, ':')) return;
  const auto last = path.rfind('\\');
  if (last == std::string::npos) {
    path.clear();
  } else {
    path.erase(last + 1);
  }
}

int resolveListingPath(ListerState& state, std::string& path) {
  const int drive = driveNumberOf(path);
  if (path == "." || endsWith(path, ':') || path == ".\\") {
    path = directoryOfDrive(state, drive);
  }
  if (path == ".." || path == "..\\") {
    path = directoryOfDrive(state, drive);
    // From a root, "C:\" becomes "C:", which the last step leaves without a closing backslash.
    parentDirectory(path);
  }
  if (path.empty()) path = currentDriveDirectory();
  if (!path.empty() && !endsWith(path, '\\') && !endsWith(path, ':')) path += '\\';
  return drive;
}

double freeBytesFrom(const dos::FreeSpace& space) {
  if (space.sectorsPerCluster == kNoSuchDrive) return -1;
  // The cast makes the whole product floating point, so a large drive cannot overflow an integer:
  // 1000 clusters x 4 x 512 gives 2048000.
  return static_cast<double>(space.freeClusters) * space.sectorsPerCluster * space.bytesPerSector;
}

double freeBytes(int drive) { return freeBytesFrom(dos::freeSpace(drive)); }

std::string serialText(std::uint32_t serial) { return hexWord(serial >> 16) + "-" + hexWord(serial & 0xFFFF); }

std::string volumeSerialText(ListerState& state, int drive) {
  std::uint32_t serial = 0;
  if (dos::volumeSerial(drive, serial) == dos::ok) state.serialNumber = serial;
  return serialText(state.serialNumber);
}

std::string labelFromSearchName(std::string_view name) {
  std::string label(name);
  const auto dot = label.find('.');
  if (dot != std::string::npos) label.erase(dot, 1);
  return label;
}

bool findVolumeLabel(ListerState& state, std::string_view searchText, std::string& label) {
  // When the search fails, label keeps its earlier content.
  if (dos::findFirst(state.transferArea, searchText, kLabelMask) != dos::ok) return false;
  label = labelFromSearchName(state.transferArea.name());
  return true;
}

}  // namespace oxlist
