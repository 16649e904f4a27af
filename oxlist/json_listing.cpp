/*
 * Turns two kinds of listing into one JSON document each: a DOS directory search, and the
 * directory inside an image. Both routes collect the whole text in a string and hand it to
 * writeDocument only once it is complete, so a failure that ends the run earlier prints no half
 * document. In the directory route the transfer area in the state is shared: each search step
 * fills it, appendEntry reads it, and the next step replaces it.
 */
#include "oxlist/json_listing.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "common/image.h"
#include "common/petscii_display.h"
#include "oxlist/drives.h"
#include "oxlist/inside.h"
#include "oxlist/json.h"
#include "oxlist/listing.h"
#include "oxlist/options.h"
#include "oxlist/texts.h"
#include "oxlist/writer.h"
#include "platform/dos/dos.h"
#include "platform/line/console_line.h"
#include "platform/names/cp437.h"
#include "platform/program/program.h"

namespace oxlist {

namespace {

namespace key = text::json;

// ISO 8601 in local time with its offset from UTC ("2024-03-14T15:07:00+01:00"),
// any year the host can tell; UTC when local time cannot be worked out.
std::string isoTime(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // Both calls fail only for a time whose year does not fit the structure; the member then holds
  // an empty string.
  if (localtime_r(&t, &parts) == nullptr && gmtime_r(&t, &parts) == nullptr) return {};
  // Minutes east of UTC, negative to the west; the gmtime_r fallback gives 0 and so "+00:00".
  const long offset = parts.tm_gmtoff / 60;
  char text[64];
  // The sign is printed apart from the digits because an offset of -30 minutes has 0 hours and
  // would lose it. For example -12600 seconds become -210 minutes, printed as "-03:30". The year
  // is widened before 1900 is added, so the sum cannot overflow an int.
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                static_cast<long long>(parts.tm_year) + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                parts.tm_min, parts.tm_sec, offset < 0 ? '-' : '+', (offset < 0 ? -offset : offset) / 60,
                (offset < 0 ? -offset : offset) % 60);
  return text;
}

// A host name or path: as it is when it is UTF-8, else repaired, with its bytes in hex beside it.
void appendHostText(std::string& out, std::string_view key, std::string_view bytes) {
  json::appendMember(out, key, bytes);
  // The hex member appears only when the text had to be repaired, so its presence tells a reader
  // that the text is not the exact name.
  if (!json::isValidUtf8(bytes))
    json::appendMember(out, std::string(key) + std::string(key::kHexSuffix), json::hexBytes(bytes));
}

// DOS names and paths are code page 437.
void appendDosText(std::string& out, std::string_view key, std::string_view bytes, bool first = false) {
  json::appendMember(out, key, cp437::toUtf8(bytes), first);
}

// One entry of the search's current step; false when /C leaves it out.
bool appendEntry(const ListerState& state, std::string& out, bool first) {
  const dos::TransferArea& area = state.transferArea;
  const bool directory = (area.attribute() & dos::attrDirectory) != 0;
  std::array<unsigned char, kSummaryBytes> header{};
  ContainerSummary summary;
  // The header is read through the current search step, so this must come before the next
  // findNext. A file that cannot be read keeps the default summary and is listed as an ordinary
  // file.
  if (!directory && dos::readFound(area, header.data(), header.size()) == dos::ok)
    summary = summaryFromHeader(header.data(), state.typeNames);
  // Leaves before anything is appended, so a skipped entry leaves no stray comma. Directories pass
  // the filter.
  if (!directory && state.containerOnly != 0 && !summary.isContainer) return false;

  dos::FoundHostEntry host;
  dos::check(dos::foundHostEntry(area, host), area.name());
  if (!first) out += ',';
  out += "\n{";
  json::appendMember(out, key::kHostName, host.hostName, true);
  // The same pair appendHostText writes, spelled out because the host name opens its object and
  // that helper always puts a comma first.
  if (!json::isValidUtf8(host.hostName))
    json::appendMember(out, std::string(key::kHostName) + std::string(key::kHexSuffix), json::hexBytes(host.hostName));
  appendDosText(out, key::kDosName, area.name());
  json::appendMember(out, key::kKind, directory ? key::kDirectory : summary.isContainer ? key::kContainer : key::kFile);
  json::appendNumber(out, key::kSize, static_cast<std::int64_t>(host.size));
  json::appendMember(out, key::kModified, isoTime(host.modifiedSeconds));
  if (summary.isContainer) {
    // A view of the raw name field inside header, which must outlive it. It keeps the trailing
    // zero bytes that extendedName drops, so the hex is always 32 digits for the 16 bytes.
    const std::string_view nameBytes(reinterpret_cast<const char*>(header.data()) + container::kNameOffset,
                                     container::kNameSize);
    json::appendMember(out, key::kName, cp437::toUtf8(summary.extendedName));
    json::appendMember(out, key::kNameHex, json::hexBytes(nameBytes));
    json::appendMember(out, key::kType, summary.typeName);
    // The whole byte, whereas the type name comes from its low four bits: 0x82 gives table entry 2
    // and the number 130.
    json::appendNumber(out, key::kTypeByte, header[container::kTypeOffset]);
    json::appendNumber(out, key::kBlocks, summary.blocks);
  }
  out += '}';
  return true;
}

// Ends the document with its newline and writes it in one call; nothing may be appended to it
// afterwards.
void writeDocument(std::string& out) {
  out += "\n";
  console::writeStandardOutput(out);
  syncCursor();
}

// The directory part and pattern the listing would list, resolved.
void listDirectoryJson(ListerState& state, std::string& path, const std::string& pattern) {
  // Changes path in place, so it has to precede the search text and the reported directory, which
  // are both built from it.
  resolveListingPath(state, path);
  const std::string searchText = path + pattern;
  int result = dos::findFirst(state.transferArea, searchText, kListingMask);
  if (result != dos::ok && (result & 0xFF) != dos::noMoreFiles) dos::failureReport(result, searchReport(path, pattern));

  std::string hostDirectory;
  // A directory without a host path is no failure here: the member stays, as an empty string.
  if (dos::dosToHostPath(path, hostDirectory) != dos::ok) hostDirectory.clear();
  std::string out = "{";
  json::appendKey(out, key::kDirectoryObject);
  out += '{';
  appendDosText(out, key::kDos, dos::reportPath(path), true);
  appendHostText(out, key::kHost, hostDirectory);
  appendDosText(out, key::kPattern, pattern);
  out += "},\n";
  json::appendKey(out, key::kEntries);
  out += '[';
  bool first = true;
  while (result == dos::ok) {
    // Stays true until an entry is really written, since /C may skip the leading ones; otherwise
    // the array could begin with a comma.
    if (appendEntry(state, out, first)) first = false;
    result = dos::findNext(state.transferArea);
  }
  if (result != dos::noMoreFiles) dos::failureReport(result, searchText);
  out += first ? "]}" : "\n]}";
  writeDocument(out);
}

// A C64 name's stored bytes less their padding (shifted spaces; spaces on tape).
std::string_view unpadded(std::string_view name, bool spacesToo) {
  while (!name.empty() && (name.back() == '\xA0' || (spacesToo && name.back() == ' '))) name.remove_suffix(1);
  // Only bytes at the end are dropped: 41 A0 42 A0 A0 becomes 41 A0 42, and a name of nothing but
  // padding becomes empty.
  return name;
}

// Writes two members: the readable text without its padding, and the hex of all stored bytes with
// it. Unlike for host names, the hex is there every time.
void appendC64Name(std::string& out, std::string_view key, std::string_view stored, bool spacesToo,
                   bool first = false) {
  json::appendMember(out, key, petscii::screenText(unpadded(stored, spacesToo)), first);
  json::appendMember(out, std::string(key) + std::string(key::kHexSuffix), json::hexBytes(stored));
}

std::string_view kindName(image::Kind kind) {
  switch (kind) {
    case image::Kind::disk: return key::kDisk;
    case image::Kind::tape: return key::kTape;
    case image::Kind::pc64: return key::kPc64;
    // Falls out to the empty name. With no default label, a compiler that warns of unhandled
    // enumerators can point out a newly added kind.
    case image::Kind::none: break;
  }
  return {};
}

void appendImageEntry(std::string& out, const image::Listing& listing, const image::Entry& entry, bool first) {
  if (!first) out += ',';
  out += "\n{";
  appendC64Name(out, key::kName, entry.name, false, true);
  json::appendMember(out, key::kType, image::driveTypeName(entry.typeByte));
  json::appendNumber(out, key::kTypeByte, entry.typeByte);
  json::appendNumber(out, key::kBlocks, entry.blocks);
  json::appendBoolean(out, key::kClosed, (entry.typeByte & container::kClosedBit) != 0);
  json::appendBoolean(out, key::kLocked, (entry.typeByte & container::kLockedBit) != 0);
  // Only tape entries carry the two addresses, so readers must treat these keys as optional.
  if (listing.kind == image::Kind::tape) {
    json::appendNumber(out, key::kStartAddress, entry.startAddress);
    json::appendNumber(out, key::kEndAddress, entry.statedEnd);
  }
  out += '}';
}

}  // namespace

void runJsonLister(ListerState& state, std::string_view commandTail, bool firstWordIsPath) {
  const CommandLine line = splitTail(normaliseTail(commandTail), firstWordIsPath);
  // A request for help prints the plain help screen instead of a document and returns normally.
  if (applyOptions(state, line.options)) {
    writeHelp(state);
    return;
  }
  state.pauseFlag = 0;  // a document for a program: no pause
  const std::string_view named = line.pathArgument;
  // Checked before the path is split, since a missing drive could otherwise be taken for a pattern
  // on the current one. The length test guards the index; for "Q:\GAMES" the report names just
  // "Q:".
  if (named.size() >= 2 && named[1] == ':' && !driveExists(driveNumber(named[0])))
    dos::failureReport(dos::invalidDrive, named.substr(0, 2));
  ListingTarget target = splitPath(line.pathArgument);
  chooseDirectory(target);
  listDirectoryJson(state, target.directoryPart, target.pattern);
}

// Reads the image completely before building any text. Which members follow depends on its kind.
void listInsideJson(std::string_view imageName) {
  const image::Listing listing = readListedImage(imageName);
  std::string full = dos::reportPath(imageName);
  std::string host;
  if (dos::dosToHostPath(imageName, host) != dos::ok) host.clear();
  std::string out = "{";
  json::appendKey(out, key::kImageObject);
  out += '{';
  appendDosText(out, key::kDos, full, true);
  appendHostText(out, key::kHost, host);
  json::appendMember(out, key::kKind, kindName(listing.kind));
  json::appendMember(out, key::kFormat, listing.format);
  // This kind gets no name member at all, rather than an empty one.
  if (listing.kind != image::Kind::pc64)
    appendC64Name(out, key::kName, listing.title, listing.kind == image::Kind::tape);
  if (listing.kind == image::Kind::disk) {
    appendC64Name(out, key::kId, listing.diskId, false);
    json::appendNumber(out, key::kBlocksFree, listing.blocksFree);
  }
  if (listing.kind == image::Kind::tape) json::appendNumber(out, key::kEntriesFree, listing.freeSlots);
  out += "},\n";
  json::appendKey(out, key::kEntries);
  out += '[';
  bool first = true;
  for (const image::Entry& entry : listing.entries) {
    // As the listing shows them: a disk's scratched entries are no files.
    if (listing.kind == image::Kind::disk && entry.problem == image::Problem::scratched) continue;
    // Runs after the scratched entries are skipped, so first still holds for the first entry shown
    // even when the directory starts with scratched ones.
    appendImageEntry(out, listing, entry, first);
    first = false;
  }
  // With no entry shown the array closes on the same line as "[]}"; otherwise the bracket gets a
  // line of its own.
  out += first ? "]}" : "\n]}";
  writeDocument(out);
  // As the listing does: what could be read, then the report of what could not.
  endOnDamage(listing, imageName);
}

}  // namespace oxlist
