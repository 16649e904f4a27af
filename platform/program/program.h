#pragma once
// The way out of a program: every program's main runs its body through
// runProgram, and the body ends, normally or with a one-line failure report,
// by throwing ProgramExit through these helpers. Errors are the DOS error
// codes of platform/dos.h.
#include <string>
#include <string_view>

namespace dos {

// Thrown to end a program: main catches it, gives the terminal back, prints
// the report (if any) on stderr and exits with the status.
struct ProgramExit {
  int status;          // exit status
  std::string report;  // "File not found: C:\X.PRG", or empty
};

// Ends the program normally.
[[noreturn]] void endProgram(int status = 0);

// Ends the program with the failure report: the failure in words and the
// DOS path or operation it concerns; exit status 1.
[[noreturn]] void failureReport(int error, std::string_view what);

// failureReport unless error is 0.
void check(int error, std::string_view what);

// The full DOS form of a path for a failure report ("C:\C64\GAME.OVX"), or
// the path as given when it has none (an unmounted drive).
// A path the command line made of a host path (a word with "/") is followed
// by what was typed ("Z:\TMP\X.PRG (./x.prg)").
std::string reportPath(std::string_view path);

// check, naming the file by reportPath.
void checkPath(int error, std::string_view path);

class File;

// check, naming an open file by its DOS path, which is looked up only for the report.
void checkFile(int error, const File& file);

// Runs a program's body: catches ProgramExit, runs `finish` (the console's
// flush of standard output, whose failure is reported like any other),
// prints "<program>: <report>" on stderr when there is a report, and returns
// the status for main to return.
int runProgram(std::string_view programName, int (*body)(int argc, char** argv), int argc, char** argv,
               void (*finish)() = nullptr);

}  // namespace dos
