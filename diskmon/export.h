#pragma once
// The BASIC listing export as the user starts it: the command "E" with its
// dialog, and `diskmon --export` from the command line. The listing itself
// comes from the walk (diskmon/export_walk.h).
#include <string>
#include <string_view>

#include "diskmon/export_walk.h"
#include "diskmon/state.h"
#include "platform/dos/dos.h"
#include "platform/screen/console.h"

namespace diskmon {

// The command "E": asks for a listing name and writes the listing of the
// current entry's container.
void exportListing(Monitor& monitor);

// Writes the listing of the container at `containerPath` to a text file at
// `listingPath` (both DOS paths), showing each line number on `progress` when
// given. A missing container is "File not found" and creates nothing; so is,
// with `container` Listed::same, one whose name no longer leads to the file
// the scan listed. A listing path that is the container itself is refused
// before anything is opened for writing, and so is one that leads to a
// container (checked again right before the listing takes the name): a
// listing never replaces a container. An existing listing is replaced only
// by a complete new one: after a failure (or a signal) it is as it was, and
// nothing else is left beside it. Failures end the program with the failure
// report.
void writeListingFile(const ListingTables& tables, std::string_view containerPath, std::string_view listingPath,
                      console::Console* progress, dos::Listed container = dos::Listed::any);

// A listing already made, written to `listingPath` by the same rules as
// writeListingFile: never over a container, whole or not at all; `source`
// is the file it was made from (never replaced by it).
void writeListingText(std::string_view listingPath, std::string_view listing, std::string_view source);

// The listing name `diskmon --export` uses when none is given: the
// container's name with its extension replaced by (or extended with) ".BAS".
std::string defaultListingName(std::string_view containerName);

// `diskmon --export`: the same listing bytes as "E", to `listingPath` (a DOS
// path) or, for "-", to standard output. Only a container ("C64" and 0x01 at
// its start) is exported; anything else is a failure report. The listing
// file appears whole or not at all: it is written as a temporary file beside
// it and put in place once complete, so a failure leaves an existing file as
// it was. Failures end the program with the failure report (status 1).
void exportToFile(const ListingTables& tables, std::string_view containerPath, std::string_view listingPath);

// As exportToFile, under the listing name `diskmon --export` makes up from the
// container's: whatever is at that name in any case of it (another file, a
// link, a directory) is kept and reported (status 1) unless `force`, which
// replaces a file or the link itself, never what a link points to; an
// identical listing is left as it is. A container is never replaced.
void exportToMadeUpName(const ListingTables& tables, std::string_view containerPath, std::string_view listingPath,
                        bool force);

}  // namespace diskmon
