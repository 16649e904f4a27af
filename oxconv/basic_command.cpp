// oxconv --to-text and --from-text: the command line, the files and the
// reports around the BASIC text conversion.
#include "oxconv/basic_command.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "common/basic_text.h"
#include "common/container.h"
#include "common/image.h"
#include "common/image_load.h"
#include "oxconv/command.h"
#include "oxconv/convert.h"
#include "oxconv/extract.h"
#include "oxconv/source.h"
#include "oxconv/texts.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_made_up.h"
#include "platform/line/console_line.h"
#include "platform/names/cp437.h"
#include "platform/program/options.h"
#include "platform/program/program.h"

namespace oxconv {
namespace {

namespace say = text::basic;

// The most a container or program file can hold that loads below 0x10000,
// and one byte more: the walk sees that data follow past 0xFFFF.
constexpr std::size_t kLargestProgramFile = container::kLoadCopyOffset + 2 + 0x10000 + 1;
// Far more than the text of any program that fits in memory.
constexpr std::size_t kLargestText = 16u << 20;

struct BasicTextRequest {
  bool toText = false;
  bool unicode = false;
  bool raw = false;
  bool loadGiven = false;
  bool force = false;  // the made-up output name replaces another file there
  std::uint16_t loadAddress = basic::kBasicStart;
  std::vector<std::string> names;  // as typed
  // "/N:name" and "/N", read as the conversion reads them.
  bool nameGiven = false;
  bool promptForName = false;
  std::string extendedName;
};

[[noreturn]] void usageError(std::string_view why) { dos::usageError(text::kProgramName, why); }

std::uint16_t parseAddress(std::string_view word) {
  int base = 10;
  if (word.starts_with("0x") || word.starts_with("0X")) {
    word.remove_prefix(2);
    base = 16;
  } else if (word.starts_with("$")) {
    word.remove_prefix(1);
    base = 16;
  }
  if (word.empty()) usageError(say::kBadAddress);
  unsigned long value = 0;
  for (char c : word) {  // any number of leading zeros
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : 99;
    if (digit >= base) usageError(say::kBadAddress);
    value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
    if (value > 0xFFFF) usageError(say::kBadAddress);
  }
  return static_cast<std::uint16_t>(value);
}

// A word shaped like a DOS switch: "/", letters, digits or "?", and then
// the end or ":" and a value ("/N", "/N:GAME", "/X"). Such a word is never
// a file name here; a file in / without a dot is named as Z:\NAME.
bool isSwitchShaped(std::string_view word) {
  if (word.size() < 2 || word.front() != '/') return false;
  const std::size_t colon = word.find(':');
  const std::string_view letters = word.substr(1, colon == std::string_view::npos ? colon : colon - 1);
  if (letters.empty()) return false;
  for (const char c : letters)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '?')) return false;
  return true;
}

// "/N" or "/N:name" as the conversion reads them: the word as the command
// tail gives it (CP437, a name with a space quoted), in upper case, the
// name's quotes taken off.
void readNameSwitch(std::string_view word, BasicTextRequest& request) {
  if (!isSwitchWord(word)) usageError(std::string(say::kUnknownSwitch) + std::string(word));
  std::string typed(word);
  char* words[] = {nullptr, typed.data()};
  WordList list = splitCommandWords(commandText(dos::commandTail(2, words, isSwitchWord)));
  ConversionSettings settings;
  scanSwitches(list, settings);
  if (settings.promptForName) {
    request.promptForName = true;
  } else {
    request.nameGiven = true;
    request.extendedName = settings.extendedName;
  }
}

BasicTextRequest readRequest(int argc, char** argv) {
  BasicTextRequest request;
  int modes = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == say::kToText || word == say::kFromText) {
      request.toText = word == say::kToText;
      ++modes;
    } else if (word == say::kUnicode) {
      request.unicode = true;
    } else if (word == say::kRaw) {
      request.raw = true;
    } else if (word == text::kForceOption) {
      request.force = true;
    } else if (word == say::kLoad || word.starts_with(std::string(say::kLoad) + "=")) {
      if (word == say::kLoad && ++i == argc) usageError(say::kUsage);
      request.loadAddress =
          parseAddress(word == say::kLoad ? std::string_view(argv[i]) : word.substr(say::kLoad.size() + 1));
      request.loadGiven = true;
    } else if (word.starts_with("--")) {
      usageError(say::kUsage);
    } else if (isSwitchShaped(word)) {
      readNameSwitch(word, request);
    } else {
      request.names.emplace_back(word);
    }
  }
  const bool fromTextOnly = request.raw || request.loadGiven || request.force;
  if (modes != 1 || request.names.empty() || request.names.size() > 2 || (request.toText && fromTextOnly) ||
      (!request.toText && request.unicode))
    usageError(say::kUsage);
  const bool naming = request.nameGiven || request.promptForName;
  if (naming && (request.toText || request.raw)) usageError(say::kNameNeedsContainer);
  // The prompt reads standard input and writes standard output.
  if (request.promptForName && (request.names[0] == say::kStandardStream ||
                                (request.names.size() == 2 && request.names[1] == say::kStandardStream)))
    usageError(say::kPromptNeedsConsole);
  return request;
}

bool asksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] == text::kHelpSwitch) return true;
  return false;
}

// A command-line name as the DOS path the file services take (a host path
// such as ~/c64/game.ovx becomes C:\C64\GAME.OVX).
std::string dosArgument(const std::string& argument) {
  char* words[] = {nullptr, const_cast<char*>(argument.c_str())};
  std::string word = dos::commandTail(2, words, nullptr);
  if (word.size() >= 2 && word.front() == '"' && word.back() == '"') word = word.substr(1, word.size() - 2);
  return word;
}

std::string_view fileNameOf(std::string_view path) { return path.substr(path.find_last_of("\\/:") + 1); }

// The name with its extension replaced by (or extended with) `extension`,
// in lower case when the name is written in lower case.
std::string withExtension(std::string_view name, std::string_view extension) {
  const std::size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string_view::npos && dot >= name.size() - fileNameOf(name).size();
  std::string result(name.substr(0, hasExtension ? dot : name.size()));
  const std::string_view last = fileNameOf(result);
  const bool lower = last.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string_view::npos &&
                     last.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string_view::npos;
  for (char c : extension) result += lower && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return result;
}

// The C64 name for a program made from a text file: the file's name without
// its extension, in upper case, as C64 names are.
std::string extendedNameFor(std::string_view path) {
  return withExtension(defaultExtendedName(cp437::fromUtf8(path, '_')), "");
}

// The whole of a file, up to `limit` bytes, as bytes or as text; `size` is
// the file's whole size. A failure names the file by its full DOS path,
// worked out only then.
template <typename Bytes>
Bytes readFile(std::string_view path, std::size_t limit, std::uint64_t& size) {
  dos::File file;
  dos::checkPath(dos::open(file, path, dos::OpenMode::readOnly), path);
  size = static_cast<std::uint64_t>(file.size());
  const bool cut = size > limit;
  Bytes bytes(cut ? limit : static_cast<std::size_t>(size), '\0');
  dos::checkPath(dos::readAt(file, 1, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()), path);
  dos::checkPath(dos::close(file), path);
  return bytes;
}

// Writes a whole file through a temporary beside it, put in place only when
// complete; `source` may not be the destination.
void writeWholeFile(std::string_view path, std::string_view source, std::span<const unsigned char> bytes) {
  dos::File file;
  dos::checkPath(dos::createTemporary(file, path, source), path);
  if (const int error = dos::writeAt(file, 1, bytes.data(), bytes.size()); error != dos::ok) {
    dos::discardTemporary(file);
    dos::failureReport(error, dos::reportPath(path));
  }
  dos::checkPath(dos::commitTemporary(file), path);
}

// The name reports give a file: its full DOS path, worked out when the first
// report is made, as a run without reports does not need it.
struct ReportName {
  std::string_view path;
  std::string name;  // "" until the first report
};

const std::string& reportNameOf(ReportName& report) {
  if (report.name.empty()) report.name = dos::reportPath(report.path);
  return report.name;
}

void reportLine(std::string_view line) { console::writeStandardError(line); }

// The program bytes (load address first) of a container or raw program file.
std::span<const unsigned char> programOf(const std::vector<unsigned char>& file) {
  if (file.size() < 4 || !container::hasMagicAndMarker(file.data())) return file;
  if (file.size() <= static_cast<std::size_t>(container::kLoadCopyOffset)) return {};
  const std::int64_t length = std::max<std::int32_t>(0, container::readLong(file.data() + container::kLengthOffset));
  const std::size_t end = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(file.size()), container::kDataOffset + length));
  return std::span<const unsigned char>(file).subspan(container::kLoadCopyOffset, end - container::kLoadCopyOffset);
}

std::string walkReportText(const basic::WalkReport& report) {
  const std::string line = std::string(say::kLinePrefix) + std::to_string(report.lineNumber) + ": ";
  switch (report.problem) {
    case basic::WalkProblem::badLink: return line + std::string(say::kBadLink);
    case basic::WalkProblem::lineWithoutEnd: return line + std::string(say::kLineWithoutEnd);
    case basic::WalkProblem::programWithoutEnd:
      return report.lineNumber < 0 ? std::string(say::kNoLines) : line + std::string(say::kProgramWithoutEnd);
    case basic::WalkProblem::linePastTop: return line + std::string(say::kLinePastTop);
    case basic::WalkProblem::programPastTop:
      return report.lineNumber < 0 ? std::string(say::kNoLinesBelowTop) : line + std::string(say::kProgramPastTop);
  }
  return {};
}

// The program file named first, or standard input ("-"); `size` is its
// whole size.
std::vector<unsigned char> programFile(const std::string& path, bool fromInput, std::uint64_t& size) {
  if (!fromInput) return readFile<std::vector<unsigned char>>(path, kLargestProgramFile, size);
  std::string bytes;
  const bool whole = console::readStandardInput(bytes, kLargestProgramFile);
  size = bytes.size() + (whole ? 0 : 1);  // more than any program: its end is past 0xFFFF
  return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

// How many bytes of the program a file of `size` bytes holds past the part
// read into `file`.
std::size_t unreadProgramBytes(const std::vector<unsigned char>& file, std::uint64_t size) {
  if (size <= file.size()) return 0;
  std::uint64_t end = size;
  if (file.size() >= 4 && container::hasMagicAndMarker(file.data())) {
    const std::int64_t length = std::max<std::int32_t>(0, container::readLong(file.data() + container::kLengthOffset));
    end = std::min<std::uint64_t>(size, static_cast<std::uint64_t>(container::kDataOffset + length));
  }
  return end > file.size() ? static_cast<std::size_t>(end - file.size()) : 0;
}

std::string hexWord(unsigned value, std::size_t digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(digits, '0');
  for (std::size_t k = 0; k < digits; ++k) text[digits - 1 - k] = kDigits[(value >> (4 * k)) & 15];
  return text;
}

// What a file that is no BASIC program looks like, or "": a container of
// another file type, an image, or machine code (a load address that is no
// BASIC start, and no line read without a fault).
std::string lookOf(const std::vector<unsigned char>& file, std::uint64_t size, std::string_view extension,
                   const basic::ProgramText& result) {
  if (file.size() >= 4 && container::hasMagicAndMarker(file.data())) {
    const unsigned type =
        file.size() > container::kTypeOffset ? file[container::kTypeOffset] & container::kTypeMask : container::typePrg;
    if (type != container::typePrg) {
      const std::string_view name = container::kTypeNames[type];
      return std::string(say::kContainerTypePrefix) +
             (name.empty() ? std::string(say::kContainerTypeCode) + hexWord(file[container::kTypeOffset], 2)
                           : std::string(name)) +
             std::string(say::kContainerTypeSuffix);
    }
  } else {
    const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
    switch (image::identify(bytes.substr(0, image::kIdentifyHeadSize), size, extension)) {
      case image::Kind::tape: return std::string(say::kLooksLikeTape);
      case image::Kind::disk: return std::string(say::kLooksLikeDisk);
      case image::Kind::pc64: return std::string(say::kLooksLikePc64);
      case image::Kind::none: break;
    }
  }
  const std::span<const unsigned char> program = programOf(file);
  if (program.size() < 2 || basic::isBasicProgram(program, result)) return {};
  const unsigned load = container::readWord(program.data());
  return std::string(say::kMachineCodePrefix) + hexWord(load, 4) + std::string(say::kMachineCodeSuffix);
}

std::string afterEndText(const basic::ProgramText& result) {
  std::string line = std::to_string(result.bytesAfterEnd) +
                     std::string(result.bytesAfterEnd == 1 ? say::kByteAfterEnd : say::kBytesAfterEnd);
  if (result.bytesPastTop != 0)
    line += std::string(say::kPastTopPrefix) + std::to_string(result.bytesPastTop) + std::string(say::kPastTopSuffix);
  return line;
}

int toText(const BasicTextRequest& request) {
  const bool fromInput = request.names[0] == say::kStandardStream;
  const std::string programPath = fromInput ? std::string() : dosArgument(request.names[0]);
  std::uint64_t size = 0;
  const std::vector<unsigned char> file = programFile(programPath, fromInput, size);
  basic::ProgramText result = basic::programToText(programOf(file), request.unicode);
  // The program's bytes past what was read lie past 0xFFFF too.
  const std::size_t unread = unreadProgramBytes(file, size);
  result.bytesPastTop += unread;
  if (result.bytesAfterEnd != 0) result.bytesAfterEnd += unread;
  if (request.names.size() < 2 || request.names[1] == say::kStandardStream) {
    console::writeStandardOutputText(result.text);
    console::flushStandardOutput();
  } else {
    const auto* bytes = reinterpret_cast<const unsigned char*>(result.text.data());
    writeWholeFile(dosArgument(request.names[1]), programPath, std::span(bytes, result.text.size()));
  }
  ReportName reportName =
      fromInput ? ReportName{programPath, std::string(say::kStandardStream)} : ReportName{programPath, {}};
  const std::string look = lookOf(file, size, fromInput ? "" : image::extensionOf(programPath), result);
  if (!look.empty()) reportLine(reportNameOf(reportName) + ": " + look);
  for (const basic::WalkReport& report : result.reports)
    reportLine(reportNameOf(reportName) + ": " + walkReportText(report));
  if (result.bytesAfterEnd != 0) reportLine(reportNameOf(reportName) + ": " + afterEndText(result));
  return result.reports.empty() ? 0 : 1;
}

// One report of the tokeniser; `kept`: the program is written, lines noted included.
std::string textReportText(const basic::TextReport& report, bool kept) {
  std::string line =
      report.lineNumber >= 0 ? std::string(say::kLinePrefix) + std::to_string(report.lineNumber) + ": " : "";
  switch (report.problem) {
    case basic::TextProblem::noLineNumber: return line + std::string(say::kNoLineNumber) + "\"" + report.detail + "\"";
    case basic::TextProblem::lineNumberTooHigh:
      return line + std::string(say::kLineNumberPrefix) + report.detail + std::string(say::kLineNumberTooHigh);
    case basic::TextProblem::lineNumberNotAscending: return line + std::string(say::kNotAscending) + report.detail;
    case basic::TextProblem::unknownMnemonic: return line + std::string(say::kUnknownMnemonic) + report.detail;
    case basic::TextProblem::noPetsciiForm: return line + std::string(say::kNoPetsciiForm) + report.detail;
    case basic::TextProblem::zeroByte: return line + std::string(say::kZeroByte) + report.detail;
    case basic::TextProblem::invalidUtf8: return line + std::string(say::kInvalidUtf8);
    case basic::TextProblem::pastEndOfMemory:
      return line + std::string(report.textLine == 0 ? say::kEndPastEndOfMemory : say::kPastEndOfMemory);
    case basic::TextProblem::linkEndsProgram:
      return line + std::string(say::kLinkEndsPrefix) + report.detail + std::string(say::kLinkEndsSuffix);
    case basic::TextProblem::longLine:
      return line + report.detail + std::string(say::kLongLine) + std::string(kept ? say::kKept : "");
    case basic::TextProblem::joinedLineNumber:
      return line + std::string(say::kJoinedPrefix) + report.detail + std::string(say::kJoinedSuffix);
    case basic::TextProblem::droppedCharacter: return line + report.detail + std::string(say::kDroppedSuffix);
  }
  return line;
}

std::vector<unsigned char> containerOf(const std::vector<unsigned char>& program, std::string_view extendedName) {
  const auto dataLength = static_cast<std::int32_t>(program.size() - 2);
  const container::Header header =
      container::buildHeader(container::readWord(program.data()), dataLength, extendedName);
  std::vector<unsigned char> bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), program.begin(), program.end());
  return bytes;
}

// The program under the name made up from the text's name: never in the
// place of another file there (a case twin, a link, the program the text was
// made from) unless `force`. Returns 0, or 1 after a report on standard error.
int writeMadeUpProgram(const std::string& path, const std::string& textPath, const std::vector<unsigned char>& bytes,
                       bool force) {
  const dos::MadeUpResult r = dos::writeMadeUpFile(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), force, textPath);
  const std::size_t cut = path.find_last_of("\\/:") + 1;  // npos + 1 == 0
  const std::string_view directory = std::string_view(path).substr(0, cut);
  const std::string_view name = std::string_view(path).substr(cut);
  switch (r.outcome) {
    case dos::MadeUpOutcome::written:
    case dos::MadeUpOutcome::unchanged: return 0;
    case dos::MadeUpOutcome::differs:
    case dos::MadeUpOutcome::inTheWay:
      reportLine(std::string(text::kProgramName) + ": " + std::string(text::kNotWrittenReport) +
                 madeUpReportPath(directory, name) + madeUpObstacle(r, name));
      return 1;
    case dos::MadeUpOutcome::failed: break;
  }
  dos::failureReport(r.error, madeUpReportPath(directory, name));
}

// "/N:name" or the answer to "/N"'s prompt (which wins, as in the
// conversion) in place of the default extended name; an empty one keeps it.
void giveExtendedName(std::vector<unsigned char>& container, const BasicTextRequest& request) {
  const std::string name = request.promptForName ? console::lineInput(text::kPrompt) : request.extendedName;
  if (name.empty()) return;
  const auto field = container::nameField(name);
  std::copy(field.begin(), field.end(), container.begin() + container::kNameOffset);
}

// Errors and notes by their line of the text, those of the whole text last.
std::vector<const basic::TextReport*> inTextOrder(const basic::TextProgram& result) {
  std::vector<const basic::TextReport*> reports;
  for (const basic::TextReport& report : result.errors) reports.push_back(&report);
  for (const basic::TextReport& report : result.notes) reports.push_back(&report);
  const auto line = [](const basic::TextReport* report) {
    return report->textLine == 0 ? std::numeric_limits<std::size_t>::max() : report->textLine;
  };
  std::stable_sort(reports.begin(), reports.end(),
                   [&line](const basic::TextReport* a, const basic::TextReport* b) { return line(a) < line(b); });
  return reports;
}

int fromText(const BasicTextRequest& request) {
  const bool fromInput = request.names[0] == say::kStandardStream;
  if (fromInput && request.names.size() < 2) usageError(say::kNeedsProgramName);
  const std::string textPath = fromInput ? std::string() : dosArgument(request.names[0]);
  ReportName reportName =
      fromInput ? ReportName{textPath, std::string(say::kStandardStream)} : ReportName{textPath, {}};
  std::string text;
  bool cut = false;
  if (fromInput) {
    cut = !console::readStandardInput(text, kLargestText);
  } else {
    std::uint64_t size = 0;
    text = readFile<std::string>(textPath, kLargestText, size);
    cut = size > kLargestText;
  }
  if (cut) throw dos::ProgramExit{1, std::string(say::kTextTooLarge) + ": " + reportNameOf(reportName)};
  const basic::TextProgram result = basic::textToProgram(text, request.loadAddress);
  const bool kept = result.errors.empty();
  const auto where = [&](const basic::TextReport& report) {
    const std::string line = report.textLine == 0 ? std::string() : ":" + std::to_string(report.textLine);
    return reportNameOf(reportName) + line + ": " + textReportText(report, kept);
  };
  for (const basic::TextReport* report : inTextOrder(result)) reportLine(where(*report));
  if (!result.errors.empty()) {
    reportLine(reportNameOf(reportName) + ": " + std::string(say::kNothingWritten));
    return 1;
  }
  const std::string programName =
      request.names.size() == 2
          ? request.names[1]
          : withExtension(request.names[0], request.raw ? say::kRawExtension : say::kContainerExtension);
  std::vector<unsigned char> bytes =
      request.raw ? result.bytes
                  : containerOf(result.bytes, extendedNameFor(fromInput ? programName : request.names[0]));

  if (request.nameGiven || request.promptForName) giveExtendedName(bytes, request);
  if (programName == say::kStandardStream) {
    console::writeStandardOutput(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    console::flushStandardOutput();
  } else if (request.names.size() == 2) {
    writeWholeFile(dosArgument(programName), textPath, bytes);
  } else {
    const std::string path = dosArgument(programName);
    // A text named like its program (hello.ovx) is never replaced by it.
    if (dos::isSameFile(path, textPath)) dos::failureReport(dos::sameFile, dos::reportPath(path));
    return writeMadeUpProgram(path, textPath, bytes, request.force);
  }
  return 0;
}

}  // namespace

bool isBasicTextRequest(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] == say::kToText || argv[i] == say::kFromText) return true;
  return false;
}

int runBasicText(int argc, char** argv) {
  if (asksForHelp(argc, argv)) {  // as anywhere on the command line, before any file is looked at
    printHelp();
    return 0;
  }
  const BasicTextRequest request = readRequest(argc, argv);
  return request.toText ? toText(request) : fromText(request);
}

}  // namespace oxconv
