#include "oxlist/inside.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "common/image_load.h"
#include "common/image_words.h"
#include "common/petscii_display.h"
#include "oxlist/texts.h"
#include "oxlist/writer.h"
#include "platform/dos/dos.h"
#include "platform/line/console_line.h"
#include "platform/program/program.h"

namespace oxlist {

namespace {

// Addresses as the tape stores them: the top of memory, $10000, as $0000.
std::string hex4(unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04X", value & 0xFFFFu);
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

// Bytes as the C64 screen shows them: on a terminal through its character
// set (the fixed parts of the lines, digits, quotes, upper-case letters,
// look the same in it).
void appendC64(console::ShownText& line, std::string_view bytes) {
  console::appendShown(line, bytes, petscii::screenText(bytes));
}

console::ShownText c64Line(std::string_view bytes) {
  console::ShownText line;
  appendC64(line, bytes);
  return line;
}

std::string entryText(const image::Listing& listing, const image::Entry& entry) {
  return image::directoryLine(entry.blocks, entry.name, image::listedType(listing, entry));
}

void writeDisk(ListerState& state, const image::Listing& listing) {
  writeLine(state, c64Line(std::string(text::kHeaderStart) + shown(listing.title, 16) + std::string(text::kHeaderEnd) +
                           shown(listing.diskId, 5)));
  for (const image::Entry& entry : listing.entries)
    if (entry.problem != image::Problem::scratched) writeLine(state, c64Line(entryText(listing, entry)));
  writeLine(state, std::to_string(listing.blocksFree) + std::string(text::kBlocksFree));
}

void writeTape(ListerState& state, const image::Listing& listing) {
  console::ShownText header = c64Line(std::string(text::kHeaderStart) + shown(listing.title, 24) +
                                      std::string(text::kHeaderEnd) + std::string(text::kTapeFormat));
  if (image::slotsCutShort(listing))
    console::appendCp437(
        header, std::string(text::kSlotsClaimedOpen) + std::string(text::kSlotsClaimedPrefix) +
                    std::to_string(listing.tapeSlotsClaimed) +
                    std::string(listing.tapeSlotsClaimed == 1 ? text::kSlotClaimedMiddle : text::kSlotsClaimedMiddle) +
                    std::to_string(listing.tapeSlots) + std::string(text::kSlotsClaimedSuffix) +
                    std::string(text::kSlotsClaimedClose));
  writeLine(state, header);
  // The end beside the blocks is the one they count: the mended end where the stated one was mended.
  for (const image::Entry& entry : listing.entries)
    writeLine(state,
              c64Line(entryText(listing, entry) + std::string(text::kAddressGap) + hex4(entry.startAddress) +
                      std::string(text::kAddressDash) + hex4(entry.endMended ? entry.usedEnd : entry.statedEnd)));
  writeLine(state, std::to_string(listing.freeSlots) +
                       std::string(listing.freeSlots == 1 ? text::kEntryFree : text::kEntriesFree));
}

}  // namespace

std::string directoryDamage(const image::Listing& listing) {
  if (std::string words = image::words::directoryProblemText(listing); !words.empty()) return words;
  for (const image::Entry& entry : listing.entries) {
    if (entry.problem == image::Problem::headerMissing) return std::string(text::kHeaderCut);
    // A file whose sectors the truncated image lacks: listed, but the image is not whole.
    if (entry.problem == image::Problem::sectorMissing)
      return std::string(text::kChainMissing) + std::to_string(entry.problemTrack) + std::string(text::kSectorWord) +
             std::to_string(entry.problemSector);
    // A tape entry whose data the image does not reach: listed, but the tape is not whole.
    if (entry.problem == image::Problem::dataPastEnd)
      return std::string(text::kDataPastEndPrefix) + std::to_string(entry.dataOffset) +
             std::string(text::kDataPastEndSuffix);
  }
  return {};
}

void writeInsideListing(ListerState& state, const image::Listing& listing) {
  switch (listing.kind) {
    case image::Kind::disk: writeDisk(state, listing); break;
    case image::Kind::tape: writeTape(state, listing); break;
    case image::Kind::pc64:
      for (const image::Entry& entry : listing.entries) writeLine(state, c64Line(entryText(listing, entry)));
      break;
    case image::Kind::none: break;
  }
}

image::Listing readListedImage(std::string_view imageName) {
  const std::string bytes = image::loadImage(imageName);
  image::Listing listing = image::readImage(bytes, image::extensionOf(imageName));
  if (listing.kind == image::Kind::none)
    throw dos::ProgramExit{1, std::string(text::kNotAnImage) + ": " + dos::reportPath(imageName)};
  if (listing.directoryProblem == image::DirectoryProblem::headerMissing)
    throw dos::ProgramExit{1, directoryDamage(listing) + ": " + dos::reportPath(imageName)};
  return listing;
}

void endOnDamage(const image::Listing& listing, std::string_view imageName) {
  const std::string damage = directoryDamage(listing);
  if (!damage.empty()) throw dos::ProgramExit{1, damage + ": " + dos::reportPath(imageName)};
}

void listInside(ListerState& state, std::string_view imageName) {
  const image::Listing listing = readListedImage(imageName);
  writeInsideListing(state, listing);
  syncCursor();
  endOnDamage(listing, imageName);
}

}  // namespace oxlist
