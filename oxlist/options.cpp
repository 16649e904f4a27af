/*
 * Turns a DOS-style command tail into flags in the lister's state and a directory and pattern to
 * list. splitTail cuts the tail in two: splitPath and then chooseDirectory work on the path half,
 * applyOptions and firstIgnoredWord read the options half. Only chooseDirectory asks the DOS layer
 * about a path; the other parsing steps depend on the text alone.
 */
#include "oxlist/options.h"

#include "oxlist/texts.h"
#include "oxlist/writer.h"
#include "platform/dos/dirtest.h"

namespace oxlist {

namespace {

// Bounds how many options count: "/C /C /C /?" still reaches the help test in the third pass,
// while a "/P" in that last place is left unread.
constexpr int kOptionPasses = 3;

char upperCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperCased(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = upperCase(c);
  return result;
}

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// Where the word starting at `from` ends: the first space outside double
// quotes (a quoted name with a space stays one word), npos at the end.
std::size_t wordEnd(std::string_view text, std::size_t from) {
  bool quoted = false;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == ' ' && !quoted) return i;
  }
  return std::string_view::npos;
}

// A path as DOS names it: no DOS name holds a double quote, so quotes only
// ever kept a space inside the word.
std::string withoutQuotes(std::string_view word) {
  std::string path(word);
  std::erase(path, '"');
  return path;
}

// Drops an option's two characters and the spaces around what is left.
void dropOption(std::string& options) { options = stripSpaces(std::string_view(options).substr(2)); }

}  // namespace

std::string normaliseTail(std::string_view tail) {
  // The explicit length 2 keeps the 0x00 byte in the search set; a plain literal would end before
  // it.
  const auto end = tail.find_first_of(std::string_view("\r\0", 2));
  tail = tail.substr(0, end);
  const auto first = tail.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return upperCased(tail.substr(first));
}

std::string stripSpaces(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

CommandLine splitTail(std::string_view tail, bool firstWordIsPath) {
  CommandLine line;
  if (startsWith(tail, "/") && !firstWordIsPath) {
    line.options = tail;
  } else {
    // Leading spaces are not skipped here: " GAMES" gives an empty path and the options "GAMES",
    // so the tail should come in already stripped.
    const auto space = wordEnd(tail, 0);
    line.pathArgument = withoutQuotes(tail.substr(0, space));
    if (space != std::string_view::npos) line.options = tail.substr(space + 1);
  }
  line.options = stripSpaces(upperCased(line.options));
  return line;
}

std::string firstIgnoredWord(std::string_view options) {
  for (std::size_t start = 0; start < options.size();) {
    const auto end = wordEnd(options, start);
    const std::string_view word = options.substr(start, end == std::string_view::npos ? end : end - start);
    // Doubled spaces yield empty words, which are passed over.
    if (!word.empty() && word.front() != '/') return std::string(word);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return {};
}

bool applyOptions(ListerState& state, std::string options) {
  for (int pass = 0; pass < kOptionPasses; ++pass) {
    if (startsWith(options, "/P")) {
      state.pauseFlag = 1;
      dropOption(options);
    }
    if (startsWith(options, "/C")) {
      state.containerOnly = 1;
      dropOption(options);
    }
    // Tested last in each pass, so flags set by options in front of "/?" stay set when this
    // returns.
    if (startsWith(options, "/?")) return true;
  }
  return false;
}

ListingTarget splitPath(std::string_view pathArgument) {
  ListingTarget target;
  const auto last = pathArgument.rfind('\\');
  // Only a backslash splits, so "D:" or "D:GAMES" lands whole in the pattern, while
  // "C:\GAMES\*.OVX" gives "C:\GAMES\" and "*.OVX".
  if (last == std::string_view::npos) {
    target.pattern = pathArgument;
  } else {
    target.directoryPart = pathArgument.substr(0, last + 1);
    target.pattern = pathArgument.substr(last + 1);
  }
  if (target.pattern.empty()) target.pattern = text::kAllFiles;
  return target;
}

void chooseDirectory(ListingTarget& target) {
  if (target.pattern == text::kAllFiles) return;  // nothing would move
  std::string probe = target.directoryPart + target.pattern;
  if (!dos::isDirectoryPath(probe)) return;
  // No backslash is added: "C:\" and "GAMES" become "C:\GAMES", so code joining the pattern on
  // afterwards must supply the separator.
  target.directoryPart += target.pattern;
  target.pattern = text::kAllFiles;
}

bool isSwitchWord(std::string_view word) {
  // An even length guarantees that word[i + 1] exists for every pair read below; "/P/" fails here.
  if (word.empty() || word.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < word.size(); i += 2) {
    const char option = upperCase(word[i + 1]);
    if (word[i] != '/' || (option != 'P' && option != 'C' && option != '?')) return false;
  }
  return true;
}

void writeHelp(ListerState& state) {
  for (std::string_view line : text::kHelp) writeLine(state, line);
}

}  // namespace oxlist
