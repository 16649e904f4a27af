// DOS error codes from host errors, and failures in words.
#include <cerrno>
#include <string>

#include "platform/dos/dos_internal.h"

namespace dos {

namespace detail {

// The direction flag matters only for codes without a case of their own: EIO, for one, becomes
// writeFault when writing and readFault otherwise.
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
    // Reads and writes in dos_files.cpp turn EBADF into accessDenied before calling here, since a
    // descriptor opened for the other direction gives it too.
    case EBADF: return invalidHandle;
    case ENOSPC:
    case EDQUOT:
    // EFBIG arrives here because initialise ignores SIGXFSZ, whose default action would end the
    // program.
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
  // The next unknown code on this thread overwrites the string, so a caller keeping the text
  // longer must copy it.
  unknown = "DOS error " + std::to_string(error);
  return unknown;
}

}  // namespace dos
