#pragma once
// Drive, directory and volume queries of the listing. The lister numbers
// drives A = 1 throughout, as the free-space, serial and header queries do;
// only selectDrive and currentDriveLetter talk to the A = 0 drive calls of
// the platform.
#include <cstdint>
#include <string>
#include <string_view>

#include "oxlist/state.h"
#include "platform/dos/dos.h"

namespace oxlist {

// The drive number (A = 1) of a drive letter, either case; letters outside
// A-Z give numbers no drive has.
int driveNumber(char letter);

// The upper-case letter of a drive number (A = 1).
char driveLetter(int drive);

// The current default drive as one upper-case letter, and as its number.
char currentDriveLetter();
int currentDriveNumber();

// The current directory of the default drive: "C:\GAMES\C64", or "C:\" for the root.
std::string currentDriveDirectory();

// Whether drive d (A = 1) is mounted.
bool driveExists(int drive);

// Makes drive d (A = 1) the default. When it did not become the default:
// "Invalid Drive Specification" (a counted line) and the program ends with
// the failure report "Invalid drive: Q:" (status 1), since there is no such
// drive to list.
void selectDrive(ListerState& state, int drive);

// Ends the program as selectDrive does when `path` begins with a drive
// letter and colon that name no mounted drive ("Q:", "Q:\GAMES").
void requireNamedDrive(ListerState& state, std::string_view path);

// "C:\GAMES\C64" -> "C:\GAMES\", "C:\GAMES" -> "C:\", "C:\" -> "C:", "GAMES" -> "".
void parentDirectory(std::string& path);

// Resolves the directory part in place ("", ".", ".\", "..", "..\", "D:"
// become the directory they stand for; anything else gets a closing "\"
// unless it ends with "\" or ":") and returns its drive number d (A = 1).
// The drive that was current stays current.
int resolveListingPath(ListerState& state, std::string& path);

// Free bytes from the free-space answer: available clusters x sectors per
// cluster x bytes per sector, -1 for a drive that does not exist.
double freeBytesFrom(const dos::FreeSpace& space);
double freeBytes(int drive);

// "1A2B-3C4D": high word, "-", low word, each four upper-case hex digits.
std::string serialText(std::uint32_t serial);

// The serial of drive d as serialText gives it. A query that fails leaves the
// state's serial record as it was (0000-0000 on the first query of a run).
std::string volumeSerialText(ListerState& state, int drive);

// The label from the name a label search returns: its first "." removed
// ("MYGAMES1.23" -> "MYGAMES123").
std::string labelFromSearchName(std::string_view name);

// Searches `searchText` for the volume label (mask 8). True with the label
// when one is found; no label on "no more files" and on every other failure.
bool findVolumeLabel(ListerState& state, std::string_view searchText, std::string& label);

}  // namespace oxlist
