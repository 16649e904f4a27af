// Program arguments -> command tail -> the programs' word splits. Whatever
// the words hold (spaces, switches with values, bytes of any kind), each
// argument arrives as one word of the converter's split and of the lister's.
// No drive is mounted, so no word becomes a DOS path and the host is only
// looked at, never changed; a word that names a host path therefore lies on
// no drive, which ends the program with "Path not found" and nothing else.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/require.h"
#include "oxconv/command.h"
#include "oxlist/options.h"
#include "platform/dos/dos.h"
#include "platform/program/program.h"

namespace {

// The arguments: the input cut at 0x00 bytes.
std::vector<std::string> argumentsOf(std::string_view input) {
  std::vector<std::string> words;
  std::size_t start = 0;
  for (std::size_t nul = input.find('\0');; nul = input.find('\0', start)) {
    words.emplace_back(input.substr(start, nul == std::string_view::npos ? nul : nul - start));
    if (nul == std::string_view::npos) break;
    start = nul + 1;
  }
  return words;
}

// Arguments whose word count the tail must keep: not empty, no quotes of
// their own (those were quoted the DOS way already), no space or line end at
// either end (the programs strip the tail's ends).
bool countable(const std::vector<std::string>& words) {
  if (words.size() >= static_cast<std::size_t>(oxconv::kWordSlots)) return false;
  for (const std::string& w : words) {
    if (w.empty() || w.find_first_of(std::string_view("\"\r\0", 3)) != std::string::npos) return false;
    if (w.front() == ' ' || w.back() == ' ') return false;
  }
  return true;
}

// Words of a text cut at spaces outside double quotes, as the lister cuts them.
std::size_t wordsIn(std::string_view text) {
  std::size_t count = 0;
  bool quoted = false, inWord = false;
  for (const char ch : text) {
    if (ch == '"') quoted = !quoted;
    if (ch == ' ' && !quoted) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      ++count;
    }
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> words = argumentsOf(std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<char*> argv{const_cast<char*>("prog")};
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size()) - 1;

  std::string converterTail, listerTail;
  try {
    converterTail = dos::commandTail(argc, argv.data(), oxconv::isSwitchWord);
    listerTail = dos::commandTail(argc, argv.data(), oxlist::isSwitchWord);
  } catch (const dos::ProgramExit& exit) {
    require(exit.status == 1 && exit.report.rfind("Path not found: ", 0) == 0);
    return 0;
  }
  const oxconv::WordList converterWords = oxconv::splitCommandWords(oxconv::commandText(converterTail));
  const oxlist::CommandLine line = oxlist::splitTail(oxlist::normaliseTail(listerTail));
  require(line.pathArgument.find('"') == std::string::npos);
  if (!countable(words)) return 0;
  require(converterWords.count == static_cast<int>(words.size()));
  // The lister's path argument is one word however many spaces it holds.
  if (words.front().front() != '/') require(1 + wordsIn(line.options) == words.size());
  return 0;
}
