// oxconv --to-text and --from-text: the command line, the files and the
// reports around the BASIC text conversion.
#include "oxconv/basic_command.h"

#include <string>
#include <string_view>
#include <vector>

#include "common/container.h"
#include "oxconv/basic_text.h"
#include "oxconv/source.h"
#include "oxconv/texts.h"
#include "platform/console_line.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/program.h"

namespace oxconv {
namespace {

namespace say = text::basic;

// The most a container or program file can hold that loads below 0x10000.
constexpr std::size_t kLargestProgramFile = container::kLoadCopyOffset + 2 + 0x10000;
// Far more than the text of any program that fits in memory.
constexpr std::size_t kLargestText = 16u << 20;

struct BasicTextRequest {
  bool toText = false;
  bool unicode = false;
  bool raw = false;
  bool loadGiven = false;
  std::uint16_t loadAddress = basic::kBasicStart;
  std::vector<std::string> names;  // as typed
};

[[noreturn]] void usageError(std::string_view why) { throw dos::ProgramExit{1, std::string(why)}; }

std::uint16_t parseAddress(std::string_view word) {
  int base = 10;
  if (word.starts_with("0x") || word.starts_with("0X")) {
    word.remove_prefix(2);
    base = 16;
  } else if (word.starts_with("$")) {
    word.remove_prefix(1);
    base = 16;
  }
  if (word.empty() || word.size() > 8) usageError(say::kBadAddress);
  unsigned long value = 0;
  for (char c : word) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : 99;
    if (digit >= base) usageError(say::kBadAddress);
    value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
  }
  if (value > 0xFFFF) usageError(say::kBadAddress);
  return static_cast<std::uint16_t>(value);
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
    } else if (word == say::kLoad || word.starts_with(std::string(say::kLoad) + "=")) {
      if (word == say::kLoad && ++i == argc) usageError(say::kUsage);
      request.loadAddress =
          parseAddress(word == say::kLoad ? std::string_view(argv[i]) : word.substr(say::kLoad.size() + 1));
      request.loadGiven = true;
    } else if (word.starts_with("--")) {
      usageError(say::kUsage);
    } else {
      request.names.emplace_back(word);
    }
  }
  const bool fromTextOnly = request.raw || request.loadGiven;
  if (modes != 1 || request.names.empty() || request.names.size() > 2 || (request.toText && fromTextOnly) ||
      (!request.toText && request.unicode))
    usageError(say::kUsage);
  return request;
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

// The whole of a file, up to `limit` bytes, as bytes or as text. A failure
// names the file by its full DOS path, worked out only then.
template <typename Bytes>
Bytes readFile(std::string_view path, std::size_t limit, bool& cut) {
  dos::File file;
  dos::checkPath(dos::open(file, path, dos::OpenMode::readOnly), path);
  cut = static_cast<std::uint64_t>(file.size()) > limit;
  Bytes bytes(cut ? limit : static_cast<std::size_t>(file.size()), '\0');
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
  }
  return {};
}

int toText(const BasicTextRequest& request) {
  const std::string programPath = dosArgument(request.names[0]);
  bool cut = false;
  const auto file = readFile<std::vector<unsigned char>>(programPath, kLargestProgramFile, cut);
  const basic::ProgramText result = basic::programToText(programOf(file), request.unicode);
  if (request.names.size() < 2 || request.names[1] == say::kStandardStream) {
    console::writeStandardOutputText(result.text);
    console::flushStandardOutput();
  } else {
    const auto* bytes = reinterpret_cast<const unsigned char*>(result.text.data());
    writeWholeFile(dosArgument(request.names[1]), programPath, std::span(bytes, result.text.size()));
  }
  ReportName reportName{programPath, {}};
  for (const basic::WalkReport& report : result.reports)
    reportLine(reportNameOf(reportName) + ": " + walkReportText(report));
  if (result.bytesAfterEnd != 0)
    reportLine(reportNameOf(reportName) + ": " + std::to_string(result.bytesAfterEnd) +
               std::string(say::kBytesAfterEnd));
  return result.reports.empty() ? 0 : 1;
}

std::string textReportText(const basic::TextReport& report) {
  std::string line =
      report.lineNumber >= 0 ? std::string(say::kLinePrefix) + std::to_string(report.lineNumber) + ": " : "";
  switch (report.problem) {
    case basic::TextProblem::noLineNumber: return line + std::string(say::kNoLineNumber) + "\"" + report.detail + "\"";
    case basic::TextProblem::lineNumberTooHigh: return line + std::string(say::kLineNumberTooHigh);
    case basic::TextProblem::lineNumberNotAscending: return line + std::string(say::kNotAscending) + report.detail;
    case basic::TextProblem::unknownMnemonic: return line + std::string(say::kUnknownMnemonic) + report.detail;
    case basic::TextProblem::noPetsciiForm: return line + std::string(say::kNoPetsciiForm) + report.detail;
    case basic::TextProblem::zeroByte: return line + std::string(say::kZeroByte) + report.detail;
    case basic::TextProblem::invalidUtf8: return line + std::string(say::kInvalidUtf8);
    case basic::TextProblem::pastEndOfMemory: return line + std::string(say::kPastEndOfMemory);
    case basic::TextProblem::longLine: return line + report.detail + std::string(say::kLongLine);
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
    text = readFile<std::string>(textPath, kLargestText, cut);
  }
  if (cut) throw dos::ProgramExit{1, std::string(say::kTextTooLarge) + ": " + reportNameOf(reportName)};
  const basic::TextProgram result = basic::textToProgram(text, request.loadAddress);
  const auto where = [&](const basic::TextReport& report) {
    return reportNameOf(reportName) + ":" + std::to_string(report.textLine) + ": " + textReportText(report);
  };
  for (const basic::TextReport& report : result.errors) reportLine(where(report));
  for (const basic::TextReport& report : result.notes) reportLine(where(report));
  if (!result.errors.empty()) {
    reportLine(reportNameOf(reportName) + ": " + std::string(say::kNothingWritten));
    return 1;
  }
  const std::string programName =
      request.names.size() == 2
          ? request.names[1]
          : withExtension(request.names[0], request.raw ? say::kRawExtension : say::kContainerExtension);
  const std::vector<unsigned char> bytes =
      request.raw ? result.bytes
                  : containerOf(result.bytes, extendedNameFor(fromInput ? programName : request.names[0]));
  if (programName == say::kStandardStream) {
    console::writeStandardOutput(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    console::flushStandardOutput();
  } else {
    writeWholeFile(dosArgument(programName), textPath, bytes);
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
  const BasicTextRequest request = readRequest(argc, argv);
  return request.toText ? toText(request) : fromText(request);
}

}  // namespace oxconv
