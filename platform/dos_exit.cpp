// Failures in words, and ending a program.
#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>

#include "platform/cp437.h"
#include "platform/dos_internal.h"

namespace dos {

namespace detail {

int errorFromErrno(int error, bool writing) {
  switch (error) {
    case 0: return ok;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return pathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return accessDenied;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EBADF: return invalidHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return notReady;
    case EEXIST: return fileExists;
    default: return writing ? writeFault : readFault;
  }
}

}  // namespace detail

std::string_view errorText(int error) {
  switch (error) {
    case fileNotFound: return "File not found";
    case pathNotFound: return "Path not found";
    case tooManyOpenFiles: return "Too many open files";
    case accessDenied: return "Access denied";
    case invalidHandle: return "Invalid handle";
    case invalidDrive: return "Invalid drive";
    case noMoreFiles: return "No more files";
    case notReady: return "Disk not ready";
    case writeFault: return "Write fault";
    case readFault: return "Read fault";
    case diskFull: return "Disk full";
    case fileExists: return "File exists";
    case sameFile: return "Source and destination are the same file";
    default: break;
  }
  // Unknown codes are spelt out; a thread-local keeps the view valid.
  thread_local std::string unknown;
  unknown = "DOS error " + std::to_string(error);
  return unknown;
}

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
  if (fullDosPath(path, full) == ok) return full;
  return std::string(path);
}

void checkPath(int error, std::string_view path) {
  if (error != ok) failureReport(error, reportPath(path));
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
    // Reports carry DOS paths in CP437; the terminal gets them as UTF-8,
    // which also keeps control bytes from reaching it.
    const std::string line = std::string(programName) + ": " + cp437::toUtf8(report) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
  }
  return status;
}

}  // namespace dos
