/*
 * Prints the directory held in a C64 image through the lister's line writer. listInside loads the
 * bytes, has them read with the file's extension as a guide, and hands the listing to
 * writeInsideListing, which picks the layout by image kind. The layouts share image::directoryLine
 * for the entries and differ in header, address columns and closing line.
 */
#include "oxlist/inside.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "common/image_load.h"
#include "oxlist/texts.h"
#include "oxlist/writer.h"
#include "platform/dos.h"
#include "platform/program.h"

namespace oxlist {

namespace {

std::string hex4(unsigned value) {
  char buffer[16];
  // Four digits are a minimum, not a limit: 2049 gives "0801", and a larger value prints in full.
  std::snprintf(buffer, sizeof buffer, "%04X", value);
  return buffer;
}

// Shifted spaces show as spaces, as on the C64 screen.
std::string shown(std::string text, std::size_t width) {
  std::replace(text.begin(), text.end(), '\xA0', ' ');
  // Pads but never cuts: a text longer than the width keeps its length and pushes the rest of the
  // line right.
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

void writeDisk(ListerState& state, const image::Listing& listing) {
  writeLine(state, std::string(text::kHeaderStart) + shown(listing.title, 16) + std::string(text::kHeaderEnd) +
                       shown(listing.diskId, 5));
  // Only scratched entries are left out; an entry with another problem is still listed.
  for (const image::Entry& entry : listing.entries)
    if (entry.problem != image::Problem::scratched)
      writeLine(state, image::directoryLine(entry.blocks, entry.name, entry.typeByte));
  writeLine(state, std::to_string(listing.blocksFree) + std::string(text::kBlocksFree));
}

void writeTape(ListerState& state, const image::Listing& listing) {
  writeLine(state, std::string(text::kHeaderStart) + shown(listing.title, 24) + std::string(text::kHeaderEnd) +
                       std::string(text::kTapeFormat));
  for (const image::Entry& entry : listing.entries)
    writeLine(state, image::directoryLine(entry.blocks, entry.name, entry.typeByte) + std::string(text::kAddressGap) +
                         hex4(entry.startAddress) + std::string(text::kAddressDash) + hex4(entry.statedEnd));
  writeLine(state, std::to_string(listing.freeSlots) + std::string(text::kEntriesFree));
}

}  // namespace

void writeInsideListing(ListerState& state, const image::Listing& listing) {
  switch (listing.kind) {
    case image::Kind::disk: writeDisk(state, listing); break;
    case image::Kind::tape: writeTape(state, listing); break;
    case image::Kind::pc64:
      for (const image::Entry& entry : listing.entries)
        writeLine(state, image::directoryLine(entry.blocks, entry.name, entry.typeByte));
      break;
    case image::Kind::none: break;
  }
}

void listInside(ListerState& state, std::string_view imageName) {
  const std::string bytes = image::loadImage(imageName);
  const image::Listing listing = image::readImage(bytes, image::extensionOf(imageName));
  // Tested before the first line is written, so an unknown image gives the report alone and no
  // partial listing.
  if (listing.kind == image::Kind::none)
    throw dos::ProgramExit{1, std::string(text::kNotAnImage) + ": " + dos::reportPath(imageName)};
  writeInsideListing(state, listing);
  syncCursor();
}

}  // namespace oxlist
