/*
 * Adds containers and raw program files to a D64, D71, D81 or T64 image. The command line becomes
 * a request, the image is loaded or formatted in memory, and every source is then tried against
 * that one byte string, so later sources see what earlier ones added. The image on disk is written
 * once, after the last source, and only if none was refused. Refusals that concern one source are
 * counted and the loop goes on; faults of the image or of file access end the program at once.
 */
#include "oxconv/to_image.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "common/container.h"
#include "common/image.h"
#include "common/image_load.h"
#include "oxconv/command.h"
#include "oxconv/texts.h"
#include "platform/dos/dos.h"
#include "platform/line/console_line.h"
#include "platform/program/program.h"

namespace oxconv {

namespace {

namespace texts = oxconv::text::to_image;
namespace write = image::write;

// Does not return, and callers count on that: putIntoImage dereferences the format right after the
// check that may end here. An empty reason shows the usage line.
[[noreturn]] void usage(std::string_view why = {}) {
  dos::usageError(oxconv::text::kProgramName, why.empty() ? texts::kUsage : why);
}

// Changes only a to z, whatever the locale; other bytes pass through as they are.
std::string upperAscii(std::string_view name) {
  std::string result(name);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

// The file name of an argument without drive, directories and extension,
// upper-cased: a host path's "/" and a DOS path's "\" and "C:" alike.
std::string titleOf(std::string_view argument) {
  // "C:\GAMES\hello.prg" is cut after the last backslash to "hello.prg", then at the dot, and
  // gives HELLO.
  const std::size_t slash = argument.find_last_of("\\/:");
  std::string_view last = slash == std::string_view::npos ? argument : argument.substr(slash + 1);
  const std::size_t dot = last.find_last_of('.');
  // A dot in first place belongs to the name, so ".prg" gives .PRG and not an empty title.
  if (dot != std::string_view::npos && dot > 0) last = last.substr(0, dot);
  // Cut to 16 characters, the length of a C64 file name, once the extension is gone.
  return upperAscii(last.substr(0, std::min<std::size_t>(last.size(), 16)));
}

// Gives the extension without its dot, "disk.d64" as D64, in the form formatForExtension compares
// with. It is empty when there is no dot, which matters only when a new image is formatted.
std::string extensionOfArgument(std::string_view argument) {
  const std::size_t slash = argument.find_last_of('/');
  const std::string_view last = slash == std::string_view::npos ? argument : argument.substr(slash + 1);
  const std::size_t dot = last.find_last_of('.');
  return dot == std::string_view::npos ? std::string() : upperAscii(last.substr(dot + 1));
}

// "DISK NAME,ID": the name up to 16 characters, the id 1 or 2.
void readDiskName(std::string_view value, ToImageRequest& request) {
  // The last comma divides, so a disk name may hold commas itself: "A,B,01" gives the name A,B and
  // the id 01.
  const std::size_t comma = value.find_last_of(',');
  // Without a comma this takes the whole value as the name, and the request's id is left as it
  // was.
  const std::string_view name = value.substr(0, comma);
  if (name.size() > 16) usage(texts::kBadName);
  request.diskName = upperAscii(name);
  if (comma != std::string_view::npos) {
    const std::string_view id = value.substr(comma + 1);
    // A comma promises an id, so "GAMES," is refused.
    if (id.empty() || id.size() > 2) usage(texts::kBadName);
    request.diskId = upperAscii(id);
  }
  request.named = true;
}

std::string hex2(unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02X", value & 0xFF);
  return buffer;
}

// Expects upper case; no value means that the name does not tell which kind of image to format.
std::optional<write::Format> formatForExtension(std::string_view extension) {
  if (extension == "D64") return write::Format::d64;
  if (extension == "D71") return write::Format::d71;
  if (extension == "D81") return write::Format::d81;
  if (extension == "T64") return write::Format::t64;
  return {};
}

// Ends the program with the failure report for `name` unless error is 0; the
// full path is looked up only for a report.
void checkName(int error, std::string_view name) {
  if (error != dos::ok) dos::failureReport(error, dos::reportPath(name));
}

// `bytes` is also empty when the file is missing or too large, so callers must look at the two
// flags before they use it.
struct Loaded {
  bool exists = false;
  bool tooLarge = false;
  std::string bytes;
};

Loaded loadIfThere(std::string_view name) {
  Loaded loaded;
  dos::File file;
  const int error = dos::open(file, name, dos::OpenMode::readOnly);
  // Only a missing file is handed back to the caller, since a missing image may be created. Any
  // other open error ends the program.
  if (error == dos::fileNotFound) return loaded;
  checkName(error, name);
  loaded.exists = true;
  // Tested before the buffer is allocated, so an oversized file is never read into memory.
  if (file.size() > image::kLargestImage) {
    loaded.tooLarge = true;
    dos::close(file);
    return loaded;
  }
  // A negative size is raised to 0 first; cast directly, it would become a huge length.
  loaded.bytes.assign(static_cast<std::size_t>(std::max<std::int64_t>(file.size(), 0)), '\0');
  if (!loaded.bytes.empty())
    checkName(dos::readAt(file, 1, reinterpret_cast<unsigned char*>(loaded.bytes.data()), loaded.bytes.size()), name);
  checkName(dos::close(file), name);
  return loaded;
}

// Expects a check that found a fault. A wrong free count concerns a whole track, so that case
// returns early without a sector: "... the free count is wrong on track 18".
std::string bamReport(const write::BamCheck& check) {
  std::string what;
  switch (check.fault) {
    case write::BamFault::directoryBroken: what = texts::kBamDirectory; break;
    case write::BamFault::chainBroken: what = texts::kBamChain; break;
    case write::BamFault::usedButFree: what = texts::kBamUsedButFree; break;
    case write::BamFault::allocatedButUnused: what = texts::kBamAllocatedUnused; break;
    case write::BamFault::countWrong:
      return std::string(texts::kBamPrefix) + std::string(texts::kBamCount) + std::to_string(check.track);
    case write::BamFault::none: break;
  }
  return std::string(texts::kBamPrefix) + what + std::to_string(check.track) + std::string(texts::kSectorWord) +
         std::to_string(check.sector);
}

// Drops the 0xA0 padding at the end and keeps any 0xA0 inside the name. A name of padding alone
// becomes empty, which sourceFile uses to notice a nameless container.
std::string shownName(std::string_view padded) {
  std::string name(padded);
  while (!name.empty() && static_cast<unsigned char>(name.back()) == 0xA0) name.pop_back();
  return name;
}

// An empty result means that the file went in; putOne passes it on with that meaning.
std::string addReport(write::AddFault fault) {
  switch (fault) {
    case write::AddFault::diskFull: return std::string(texts::kDiskFull);
    case write::AddFault::directoryFull: return std::string(texts::kDirectoryFull);
    case write::AddFault::tooLarge: return std::string(texts::kTapeTooLarge);
    case write::AddFault::tooShort: return std::string(texts::kTooShort);
    case write::AddFault::none: break;
  }
  return {};
}

// Puts one file in, replacing one of its name under --force; "" when it
// went in, else the refusal. `replaced` tells which.
std::string putOne(std::string& bytes, const write::Form& form, const write::File& file, bool force, bool& replaced) {
  replaced = false;
  if (const auto old = write::findFile(bytes, form, file.name)) {
    // Holds only the opening quote; each suffix used below brings the closing one.
    const std::string quoted = std::string(texts::kNameExistsPrefix) + shownName(file.name);
    if (!force) return quoted + std::string(texts::kNameExistsSuffix);
    // `old` holds the type byte of the file on the image. A locked file is kept even under
    // --force.
    if (*old & container::kLockedBit) return quoted + std::string(texts::kLockedSuffix);
    if (form.format == write::Format::d81 && (*old & container::kTypeMask) == container::typeIbm)
      return quoted + std::string(texts::kPartitionSuffix);
    // Scratching and adding happen on a copy. If the new file does not fit, the old one is still
    // in `bytes`, which takes over the copy only after success.
    std::string changed = bytes;
    write::scratchFile(changed, form, file.name);
    const write::AddFault fault = write::addFile(changed, form, file);
    if (fault != write::AddFault::none) return addReport(fault);
    bytes = std::move(changed);
    replaced = true;
    return {};
  }
  return addReport(write::addFile(bytes, form, file));
}

// Only reports; the caller counts the refusal and goes on with the next source.
void refuse(std::string_view what, std::string_view why) {
  console::writeStandardError(std::string(texts::kReportPrefix) + std::string(what) + std::string(texts::kReportGap) +
                              std::string(why));
}

// Ends the program with status 1 by throwing, so it has to come before writeWhole.
[[noreturn]] void leaveUnchanged(std::string_view imageName, std::string_view why) {
  throw dos::ProgramExit{1, dos::reportPath(imageName) + std::string(texts::kReportGap) + std::string(why)};
}

// The bytes go to a temporary file that takes the name only on commit, so a failed write leaves
// the file under that name as it was.
void writeWhole(std::string_view name, std::string_view bytes) {
  dos::File file;
  checkName(dos::createTemporary(file, name, ""), name);
  if (const int e = dos::writeAt(file, 1, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())) {
    // Has to come before checkName, which does not return on an error and would leave the
    // temporary file behind.
    dos::discardTemporary(file);
    checkName(e, name);
  }
  checkName(dos::commitTemporary(file), name);
}

}  // namespace

ToImageRequest readToImageRequest(const dos::ScannedArguments& line, char* programName) {
  constexpr std::array<std::string_view, 4> kOwnOptions = {texts::kOption, texts::kNewOption, texts::kNameOption,
                                                           texts::kForceOption};
  if (const std::string_view option = line.firstOptionOutside(kOwnOptions); !option.empty())
    refuseOptionOutOfPlace(option);
  ToImageRequest request;
  request.fresh = line.has(texts::kNewOption);
  request.force = line.has(texts::kForceOption);
  if (line.has(texts::kNameOption)) readDiskName(line.operandOf(texts::kNameOption), request);
  // The pointers in `positional` point into these strings, so the vector must stay alive and
  // unchanged while they are used.
  std::vector<std::string> operands = line.operands();
  std::vector<char*> positional;
  for (std::string& operand : operands) positional.push_back(operand.data());
  // The image and at least one source are required.
  if (positional.size() < 2) usage();
  request.imageName = image::dosPathOfArgument(programName, positional[0]);
  request.imageTitle = titleOf(positional[0]);
  request.imageExtension = extensionOfArgument(positional[0]);
  for (std::size_t i = 1; i < positional.size(); ++i) {
    request.sources.push_back(image::dosPathOfArgument(programName, positional[i]));
    // Kept in step with `sources`: putIntoImage pairs the two lists by index.
    request.sourceTitles.push_back(titleOf(positional[i]));
  }
  return request;
}

std::string c64NameOfField(std::string_view field) { return write::nameOfContainerField(field); }

// Tells a container by its first bytes and takes anything else as a raw program. A refusal is
// returned in the record, not reported here; `file` may be filled even then, so `refusal` must be
// tested first.
SourceFile sourceFile(std::string_view bytes, std::string_view title) {
  SourceFile source;
  const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
  // The length test comes first because the magic check reads from the raw pointer, which knows no
  // end.
  if (bytes.size() >= 4 && container::hasMagicAndMarker(raw)) {
    if (bytes.size() < static_cast<std::size_t>(container::kDataOffset)) {
      source.refusal = texts::kContainerCut;
      return source;
    }
    const unsigned char type = raw[container::kTypeOffset];
    const int code = type & container::kTypeMask;
    if (code == container::typeRel) {
      source.refusal = texts::kRelRefused;
    } else if (code > container::typeRel) {
      source.refusal = std::string(texts::kTypeRefusedPrefix) + hex2(type) + std::string(texts::kTypeRefusedSuffix);
    }
    std::string name = c64NameOfField(bytes.substr(container::kNameOffset, container::kNameSize));
    // A container whose name field is blank is named after its file.
    if (shownName(name).empty()) name = write::paddedName(title);
    source.file = {name, type, write::programOfContainer(bytes)};
    return source;
  }
  if (bytes.size() < 2) source.refusal = texts::kTooShort;
  // A raw file goes in whole, its two load address bytes included, as a closed PRG file.
  source.file = {write::paddedName(title), image::kPrgClosed, std::string(bytes)};
  return source;
}

int putIntoImage(const ToImageRequest& request) {
  const Loaded image = loadIfThere(request.imageName);
  std::string bytes;
  write::Form form;
  // With --new an existing image is not read for its contents, only replaced, and that needs
  // --force as well.
  if (!image.exists || request.fresh) {
    if (image.exists && !request.force) leaveUnchanged(request.imageName, texts::kExistsNeedsForce);
    const auto format = formatForExtension(request.imageExtension);
    if (!format) usage(texts::kBadKind);
    bytes = write::formatImage(*format, request.named ? request.diskName : request.imageTitle,
                               request.named ? request.diskId : "00");
    form = *write::formOf(bytes);
  } else {
    // An oversized image was never read, so there are no bytes to find a form in.
    const auto found = image.tooLarge ? std::nullopt : write::formOf(image.bytes);
    if (!found) leaveUnchanged(request.imageName, texts::kNotWritableImage);
    form = *found;
    // Checked before anything is added: new files take sectors the BAM calls free, and a sector in
    // use but marked free could be overwritten.
    if (const write::BamCheck check = write::checkBam(image.bytes, form); check.fault != write::BamFault::none)
      leaveUnchanged(request.imageName, bamReport(check));
    bytes = image.bytes;
  }
  int refusals = 0;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < request.sources.size(); ++i) {
    const Loaded loaded = loadIfThere(request.sources[i]);
    // A missing source ends the program here, with no further sources tried; the image has not
    // been written yet.
    if (!loaded.exists) dos::failureReport(dos::fileNotFound, dos::reportPath(request.sources[i]));
    if (loaded.tooLarge) {
      // The source was not read, so the reason is chosen by the kind of image alone.
      refuse(dos::reportPath(request.sources[i]),
             form.format == write::Format::t64 ? texts::kTapeTooLarge : texts::kDiskFull);
      ++refusals;
      continue;
    }
    const SourceFile source = sourceFile(loaded.bytes, request.sourceTitles[i]);
    bool replaced = false;
    const std::string refusal =
        source.refusal.empty() ? putOne(bytes, form, source.file, request.force, replaced) : source.refusal;
    if (!refusal.empty()) {
      refuse(dos::reportPath(request.sources[i]), refusal);
      ++refusals;
      continue;
    }
    // Held back until the image is written, so no file is shown as added to an image that did not
    // change.
    lines.push_back(image::directoryLine(image::blocksFor(source.file.bytes.size()), shownName(source.file.name),
                                         source.file.typeByte) +
                    "  " + std::string(replaced ? texts::kReplaced : texts::kAdded));
  }
  // One refusal among several sources is enough: the files that did fit are dropped with the
  // in-memory image.
  if (refusals > 0)
    leaveUnchanged(request.imageName, std::string(texts::kUnchangedPrefix) + std::to_string(refusals) +
                                          std::string(texts::kRefusalsSuffix));
  writeWhole(request.imageName, bytes);
  for (const std::string& line : lines) console::writeLine(line, "\n");
  if (form.format == write::Format::t64) {
    const std::size_t files = image::readTape(bytes).entries.size();
    console::writeStandardOutput((files == 1 ? std::string(texts::kOneFileOnTape)
                                             : std::to_string(files) + std::string(texts::kFilesOnTapeSuffix)) +
                                 "\n");
  } else {
    console::writeStandardOutput(std::to_string(write::blocksFree(bytes, form)) +
                                 std::string(texts::kBlocksFreeSuffix) + "\n");
  }
  return 0;
}

int toImageMain(const dos::ScannedArguments& line, char* programName) {
  return putIntoImage(readToImageRequest(line, programName));
}

}  // namespace oxconv
