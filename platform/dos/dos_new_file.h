#pragma once
// How the DOS layer writes a new file so that it appears whole or not at all
// (createTemporary / commitTemporary build on it).
//
// The file is made unnamed in its destination's directory (O_TMPFILE) and
// given its name only once complete: linked straight to the destination when
// there is none, otherwise linked to a hidden name and renamed over it, with
// SIGINT, SIGTERM, SIGHUP and SIGQUIT held off between the two, and the
// writeback of the data started before the link. An unnamed
// file goes with the process, whatever ends it. Where the file system refuses
// this, the file is a hidden temporary beside the destination
// (".NAME.XXXXXX") that the platform's signal handler removes; where it makes
// unnamed files that cannot be linked (no /proc, no link), the complete bytes
// are copied to such a temporary when the file is named.
//
// Test hook: ORVEX_TEST_WRITER, read when a new file is made, holds
// comma-separated words: "stop-at-write=K" stops the process (SIGSTOP) just
// before the K-th write to the file (dos::writeAt), "stop-at-name" just
// before the complete file is given its name (after the hidden link, when
// there is one); "no-tmpfile" makes the hidden temporary from the start,
// "no-link" refuses the link as a file system without it would;
// "no-writeback" leaves the writeback of a replacing file to the rename;
// "time-name" writes the span from the hidden link to the end of the rename
// over the old file to standard error ("orvex-writer: link to renamed N ns").
#include <string>

namespace dos::detail {

// Makes a new empty file that is to become `target` (a host path, links
// already followed). `unnamed` tells which kind it is; for a hidden
// temporary, `hiddenPath` is its path. Gives a DOS error.
int openNewFile(const std::string& target, int& fd, bool& unnamed, std::string& hiddenPath);

// Gives the complete unnamed file on `fd` (still open) the name `target`;
// `replacing` when the target exists. On failure nothing new is left and the
// target is as it was.
int nameUnnamedFile(int fd, const std::string& target, bool replacing);

// Starts the writeback of the complete file on `fd` (no waiting for it), so
// that the rename over an existing file, which on ext4 starts it itself, has
// nothing left to start: the hidden name it replaces lives no longer than
// the rename. The data reach the disk no sooner than they would otherwise.
void startWriteback(int fd);

// Renames the complete, closed hidden temporary over `target`; on failure
// the temporary is removed and the target is as it was.
int nameHiddenFile(const std::string& hiddenPath, const std::string& target);

// Removes a hidden temporary that is given up (nothing to do for an unnamed
// file: closing it is enough).
void removeHiddenFile(const std::string& hiddenPath);

// Counts a write to a new file, for the test hook.
void countNewFileWrite();

// True while the test hook stops the writer at a chosen write: copies then
// go write by write (copyRange leaves them to the caller), so the count means
// what it always meant.
bool newFileWritesCounted();

}  // namespace dos::detail
