#pragma once
// `oxlist --inside IMAGE`: the directory inside a tape image, disk image or
// PC64 file, printed as a C64 lists it. Reads the image only.
#include <string>
#include <string_view>

#include "common/image.h"
#include "oxlist/state.h"

namespace oxlist {

// Writes the listing's lines: for a disk the header line (name and id), one
// line per file and the blocks free; for a tape its title, one line per entry
// with its start and end address, and the free slots; for a PC64 file its line.
void writeInsideListing(ListerState& state, const image::Listing& listing);

// The words for damage that kept part of the image from being read (a loop or
// a link out of the disk in the directory walk, a missing directory header,
// an image cut short before a file's sectors), "" for none.
std::string directoryDamage(const image::Listing& listing);

// Loads the image and reads its directory; an image of no known kind or one
// without a directory header ends the program with a report (status 1).
image::Listing readListedImage(std::string_view imageName);

// Ends the program with the report of what the listing could not read, after
// the lines that could be read; nothing when the image is whole.
void endOnDamage(const image::Listing& listing, std::string_view imageName);

// Loads the image and lists it; an image of no known kind, one without a
// directory header, and damage that ends the directory walk (a loop, a link
// out of the disk, a missing sector) or an image cut short before a file's
// sectors or a tape entry's data end the program with a report (status 1),
// the last after the lines that could be read. On a terminal the C64 names
// and the disk's name and id show in the C64's character set.
void listInside(ListerState& state, std::string_view imageName);

}  // namespace oxlist
