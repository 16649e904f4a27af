// Ending a program: the exit helpers and the runner every main goes through.
#include "platform/program/program.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>

#include "platform/dos/dos.h"
#include "platform/names/cp437.h"

namespace dos {

void endProgram(int status) { throw ProgramExit{status, ""}; }

void failureReport(int error, std::string_view what) {
  std::string report(errorText(error));
  if (!what.empty()) report += ": " + std::string(what);
  throw ProgramExit{1, report};
}

void check(int error, std::string_view what) {
  if (error != ok) failureReport(error, what);
}

std::string reportPath(std::string_view path) {
  std::string full;
  if (fullDosPath(path, full) != ok) full = path;
  // A host path is named as the user typed it as well (a bare name with a
  // space, made into its DOS name only to stay one word, is not one).
  if (const std::string typed = typedWord(path); typed.find('/') != std::string::npos) full += " (" + typed + ")";
  return full;
}

void checkPath(int error, std::string_view path) {
  if (error != ok) failureReport(error, reportPath(path));
}

void checkFile(int error, const File& file) {
  if (error != ok) failureReport(error, file.dosPath());
}

int runProgram(std::string_view programName, int (*body)(int argc, char** argv), int argc, char** argv,
               void (*finish)()) {
  int status = 0;
  std::string report;
  auto run = [&](auto&& step) {
    try {
      step();
    } catch (const ProgramExit& exit) {
      // A failure while finishing does not hide the one that ended the program.
      if (report.empty()) {
        status = exit.status;
        report = exit.report;
      }
    } catch (const std::bad_alloc&) {
      status = 1;
      if (report.empty()) report = "Out of memory";
    } catch (const std::exception& e) {
      status = 1;
      if (report.empty()) report = e.what();
    }
  };
  run([&] { status = body(argc, argv); });
  // Output still buffered is written now, so that a failed write is reported
  // like any other failure.
  if (finish != nullptr) run(finish);
  std::fflush(stdout);
  if (!report.empty()) {
    // Reports carry DOS paths in CP437, given as UTF-8; on a terminal their
    // control bytes show as glyphs, so only the report's own end moves the cursor.
    const std::string line =
        std::string(programName) + ": " + cp437::toUtf8For(report, isatty(STDERR_FILENO) == 1) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
  }
  return status;
}

}  // namespace dos
