// diskmon: the full-screen manager for a directory of C64 containers.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diskmon/export.h"
#include "diskmon/monitor.h"
#include "diskmon/state.h"
#include "diskmon/tables.h"
#include "diskmon/texts.h"
#include "platform/dos/dirtest.h"
#include "platform/dos/dos.h"
#include "platform/line/console_line.h"
#include "platform/program/options.h"
#include "platform/program/program.h"
#include "platform/screen/console.h"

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

constexpr std::array<dos::LongOption, 5> kOptions = {{
    {diskmon::text::kHelpOption},
    {diskmon::text::kShortHelpOption},
    {diskmon::text::kVersionOption},
    {diskmon::text::kExportOption},
    {diskmon::text::kForceOption},
}};

// Answers --help and --version without touching the terminal (the first one
// given wins); false when neither is given.
bool answeredInformationRequest(const dos::ScannedArguments& line) {
  for (const dos::CommandWord& word : line.words) {
    if (word.option == diskmon::text::kHelpOption || word.option == diskmon::text::kShortHelpOption) {
      console::writeStandardOutput(diskmon::text::kHelp);
    } else if (word.option == diskmon::text::kVersionOption) {
      console::writeStandardOutput(diskmon::text::kTitle);
      console::writeStandardOutput(diskmon::text::kVersionSuite);
      console::writeStandardOutput(ORVEX_VERSION);
      console::writeStandardOutput(diskmon::text::kVersionEnd);
    } else {
      continue;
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
int runCommandLineExport(const std::vector<std::string>& names, bool force) {
  if (names.empty() || names.size() > 2) dos::usageError(diskmon::text::kProgramName, diskmon::text::kExportUsage);
  const std::string listing = names.size() == 2 ? names[1] : diskmon::defaultListingName(names[0]);
  diskmon::ListingTables tables;
  if (!diskmon::buildTokenTables(diskmon::builtInTableText(), tables))
    throw dos::ProgramExit{1, std::string(diskmon::text::kTokenConflict)};
  const bool toStandardOutput = listing == diskmon::text::kStandardOutputName;
  // The container first: a report names it before the listing made up beside it.
  const std::string container = dosArgument(names[0]);
  if (names.size() == 1) {
    diskmon::exportToMadeUpName(tables, container, dosArgument(listing), force);
  } else {
    diskmon::exportToFile(tables, container, toStandardOutput ? listing : dosArgument(listing));
  }
  return 0;
}

// diskmon DIRECTORY: that directory, on the drive that holds it, made the
// current drive; returns its path on that drive ("\\GAMES"). A directory that
// is missing, or that no drive holds, ends the program with "Path not found".
std::string selectStartDirectory(const std::string& argument) {
  const std::string dosPath = dosArgument(argument);
  // A host path no drive holds keeps its "/": it has no DOS path to show.
  if (dosPath.find('/') != std::string::npos) dos::failureReport(dos::pathNotFound, argument);
  std::string full;
  if (const int error = dos::fullDosPath(dosPath, full); error != dos::ok)
    dos::failureReport(error, dos::reportPath(dosPath));
  if (!dos::isDirectoryPath(full)) dos::failureReport(dos::pathNotFound, dos::reportPath(dosPath));
  const int drive = full[0] - 'A';
  if (dos::selectDrive(drive) != drive) dos::failureReport(dos::invalidDrive, full.substr(0, 2));
  return full.substr(2);
}

int runDiskmon(int argc, char** argv) {
  // First: a mount table that cannot be right ends every run before anything
  // else, before the terminal is taken over.
  dos::initialise();
  // Then the command line, and only then the terminal: a wrong word is
  // reported as such, never as "Not a terminal".
  const dos::ScannedArguments line = dos::scanArguments(diskmon::text::kProgramName, argc, argv, kOptions);
  if (answeredInformationRequest(line)) return 0;
  const std::vector<std::string> operands = line.operands();
  if (line.has(diskmon::text::kExportOption))
    return runCommandLineExport(operands, line.has(diskmon::text::kForceOption));
  if (line.has(diskmon::text::kForceOption))
    dos::usageError(diskmon::text::kProgramName, diskmon::text::kForceOnlyWithExport);
  if (operands.size() > 1) dos::usageError(diskmon::text::kProgramName, diskmon::text::kUsage);
  std::string startDirectory;
  if (operands.empty()) {
    selectHomeDrive();
  } else {
    startDirectory = selectStartDirectory(operands[0]);
  }
  // Destroyed while ProgramExit unwinds, so the terminal is given back before
  // any report is printed.
  std::unique_ptr<console::Terminal> terminal = console::openTerminal();
  auto monitor = std::make_unique<diskmon::Monitor>();
  monitor->console.terminal = terminal.get();
  monitor->requestedDirectory = startDirectory;
  diskmon::runMonitor(*monitor);
}

}  // namespace

int main(int argc, char** argv) {
  return dos::runProgram(diskmon::text::kProgramName, runDiskmon, argc, argv, console::flushStandardOutput);
}
