// diskmon: the full-screen manager for a directory of C64 containers.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diskmon/export.h"
#include "diskmon/monitor.h"
#include "diskmon/state.h"
#include "diskmon/tables.h"
#include "diskmon/texts.h"
#include "platform/console.h"
#include "platform/console_line.h"
#include "platform/dos.h"
#include "platform/program.h"

namespace {

constexpr int kDriveC = 2;  // 0 = A

// The monitor starts in \C64 of "the root of the current drive". Drive C: is
// the user's home (or what ORVEX_DRIVES mounts as C:), so C: is made current
// whatever directory the program was started from: it then starts in
// $HOME/C64, or in $HOME. Without a drive C: ($HOME unset or "/") the drive
// of the working directory stays current. A drive C: that cannot be entered
// (gone, or deeper than the host allows a path to be) ends the program: the
// monitor must never show, and delete in, another drive instead.
void selectHomeDrive() {
  for (const dos::Mount& mount : dos::mounts()) {
    if (mount.letter != 'C' || dos::selectDrive(kDriveC) == kDriveC) continue;
    const int error = dos::changeDirectory("C:\\");
    dos::failureReport(error != dos::ok ? error : dos::pathNotFound, "C:\\");
  }
}

// Answers --help and --version without touching the terminal; false for anything else.
bool answeredInformationRequest(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--help" || word == "-h") {
      console::writeStandardOutput(diskmon::text::kHelp);
    } else if (word == "--version") {
      console::writeStandardOutput(diskmon::text::kTitle);
      console::writeStandardOutput(diskmon::text::kVersionSuite);
      console::writeStandardOutput(ORVEX_VERSION);
      console::writeStandardOutput(diskmon::text::kVersionEnd);
    } else {
      continue;  // the monitor takes no arguments; others are ignored
    }
    console::flushStandardOutput();
    return true;
  }
  return false;
}

// A command-line argument as the DOS path the programs work with (a host path
// such as ~/c64/game.ovx becomes C:\C64\GAME.OVX).
std::string dosArgument(const std::string& argument) {
  char* words[] = {nullptr, const_cast<char*>(argument.c_str())};
  std::string word = dos::commandTail(2, words, nullptr);
  if (word.size() >= 2 && word.front() == '"' && word.back() == '"') word = word.substr(1, word.size() - 2);
  return word;
}

// diskmon --export CONTAINER [LISTING]: the export without the screen.
int runCommandLineExport(const std::vector<std::string>& names) {
  if (names.empty() || names.size() > 2) throw dos::ProgramExit{1, std::string(diskmon::text::kExportUsage)};
  const std::string listing = names.size() == 2 ? names[1] : diskmon::defaultListingName(names[0]);
  diskmon::ListingTables tables;
  if (!diskmon::buildTokenTables(diskmon::builtInTableText(), tables))
    throw dos::ProgramExit{1, std::string(diskmon::text::kTokenConflict)};
  const bool toStandardOutput = listing == diskmon::text::kStandardOutputName;
  diskmon::exportToFile(tables, dosArgument(names[0]), toStandardOutput ? listing : dosArgument(listing));
  return 0;
}

// The file names after --export, when it is given.
bool exportRequested(int argc, char** argv, std::vector<std::string>& names) {
  bool requested = false;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == diskmon::text::kExportOption) {
      requested = true;
    } else {
      names.emplace_back(argv[i]);
    }
  }
  return requested;
}

int runDiskmon(int argc, char** argv) {
  // First: a mount table that cannot be right ends every run before anything
  // else, before the terminal is taken over.
  dos::initialise();
  if (answeredInformationRequest(argc, argv)) return 0;
  if (std::vector<std::string> names; exportRequested(argc, argv, names)) return runCommandLineExport(names);
  selectHomeDrive();
  // Destroyed while ProgramExit unwinds, so the terminal is given back before
  // any report is printed.
  std::unique_ptr<console::Terminal> terminal = console::openTerminal();
  auto monitor = std::make_unique<diskmon::Monitor>();
  monitor->console.terminal = terminal.get();
  diskmon::runMonitor(*monitor);
}

}  // namespace

int main(int argc, char** argv) {
  return dos::runProgram("diskmon", runDiskmon, argc, argv, console::flushStandardOutput);
}
