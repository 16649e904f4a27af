#pragma once
// Files under names the program makes up itself (a container per image
// entry, the default output name of a text conversion), and the directory
// such files go into.
//
// A made-up name must never take the place of a file someone keeps, nor lead
// a write out of the directory named. So the name is compared with every host
// name of the directory, case-insensitively (never through DOS names and
// aliases: a case-twin pair has only aliases), and each match is looked at
// without following it. Only a lone regular file holding the very bytes is
// "unchanged"; anything else there is kept, unless `force`, which replaces a
// regular file or a symbolic link itself (never what it points to) and still
// keeps a directory, a fifo, a socket or a device. Nothing is created or
// written through a symbolic link at the made-up name; the directory part of
// the path is the caller's and is followed as usual.
#include <string>
#include <string_view>

namespace dos {

// What stood at the name before the write.
enum class MadeUpKind { none, regular, symlink, directory, fifo, socket, device };

// What became of a made-up name.
enum class MadeUpOutcome {
  written,    // the name now holds the bytes (a new file, or one replaced with force)
  unchanged,  // a regular file with these very bytes was there: nothing written
  differs,    // another file or a symbolic link is there (or several names differing in case): kept
  inTheWay,   // a directory, fifo, socket or device is there: kept, also with force
  failed,     // `error` says why; nothing changed
};

struct MadeUpResult {
  MadeUpOutcome outcome = MadeUpOutcome::failed;
  int error = 0;                           // the DOS error of a failure
  bool endsEveryWrite = false;             // a failure every further write would meet too (disk full,
                                           // a read-only file system, an I/O error, a directory not writable)
  MadeUpKind existing = MadeUpKind::none;  // what was at the name (the one replaced or kept)
  std::string existingName;                // its host name as the directory spells it (CP437), "" for none
  int matches = 0;                         // how many host names of the directory matched
};

// Writes `bytes` as a whole file under the made-up name at the end of
// `dosPath` (its directory part a DOS path, "" for the current directory; the
// last component is created in the spelling given, or as the user typed it on
// the command line). Whole or not at all: the file appears complete or not at
// all, and a replaced one keeps its permission bits. `source` (a DOS path, or
// "") is the file the bytes come from: it is never replaced, also with force
// (failed, sameFile). Never ends the program.
MadeUpResult writeMadeUpFile(std::string_view dosPath, std::string_view bytes, bool force,
                             std::string_view source = {});

// DOS 39h: makes the directory `dosPath` names, one level: its parent must
// exist (else pathNotFound). An existing directory gives accessDenied, any
// other existing name (a file, a link to nowhere) pathNotFound.
int makeDirectory(std::string_view dosPath);

}  // namespace dos
