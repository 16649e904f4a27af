// OXLIST: a DIR-style directory listing that shows each C64 container's
// blocks, extended name and type beside its PC entry.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/image_load.h"
#include "oxlist/inside.h"
#include "oxlist/json_listing.h"
#include "oxlist/lister.h"
#include "oxlist/options.h"
#include "oxlist/texts.h"
#include "oxlist/writer.h"
#include "platform/dos/dos.h"
#include "platform/line/console_line.h"
#include "platform/program/options.h"
#include "platform/program/program.h"

namespace {

namespace text = oxlist::text;

constexpr std::array<dos::LongOption, 5> kOptions = {{
    {text::kHelpOption},
    {text::kShortHelpOption},
    {text::kVersionOption},
    {text::kInsideOption},
    {text::json::kJsonOption},
}};

// --help, -h and --version; the first one given wins.
bool answeredInformationRequest(oxlist::ListerState& state, const dos::ScannedArguments& line) {
  for (const dos::CommandWord& word : line.words) {
    if (word.option == text::kVersionOption) {
      oxlist::writeLine(state, text::kVersion);
      return true;
    }
    if (word.option == text::kHelpOption || word.option == text::kShortHelpOption) {
      oxlist::writeHelp(state);
      for (const std::string_view help : text::kLongOptionLines) oxlist::writeLine(state, help);
      for (const std::string_view help : text::kLinuxHelp) oxlist::writeLine(state, help);
      oxlist::writeLine(state, text::kManualPage);
      return true;
    }
  }
  return false;
}

// The command tail of the given words, in their order.
std::string tailOf(char* programName, std::vector<std::string>& words) {
  std::vector<char*> argv = {programName};
  for (std::string& word : words) argv.push_back(word.data());
  return dos::commandTail(static_cast<int>(argv.size()), argv.data(), oxlist::isSwitchWord);
}

int runOxlist(int argc, char** argv) {
  // First: a mount table that cannot be right ends every run before anything else.
  dos::initialise();
  oxlist::ListerState state;
  const dos::ScannedArguments line = dos::scanArguments(text::kProgramName, argc, argv, kOptions);
  if (answeredInformationRequest(state, line)) return 0;
  const bool json = line.has(text::json::kJsonOption);
  std::vector<std::string> operands = line.operands();
  if (line.has(text::kInsideOption)) {
    if (operands.size() != 1) dos::usageError(text::kProgramName, text::kInsideUsage);
    const std::string image = image::dosPathOfArgument(argv[0], operands[0].data());
    if (json) {
      oxlist::listInsideJson(image);
    } else {
      oxlist::listInside(state, image);
    }
    return 0;
  }
  if (!json && !line.ended) {
    // The DOS form: the words as DOS reads them, in their order.
    oxlist::runLister(state, tailOf(argv[0], operands));
    return 0;
  }
  // The GNU forms: the name first, the switches after it, wherever they stood;
  // after "--" nothing is a switch.
  std::vector<std::string> words;
  std::vector<std::string> switches;
  for (const dos::CommandWord& word : line.words) {
    if (!word.option.empty()) continue;
    (!word.afterEnd && oxlist::isSwitchWord(word.text) ? switches : words).push_back(word.text);
    // After "--" a word such as "/P" or "/nope" is the host path it spells, not a switch.
    if (std::string dosPath; word.afterEnd && word.text.starts_with('/') && dos::hostToDosPath(word.text, dosPath))
      words.back() = dosPath;
  }
  const bool named = !words.empty();
  if (json && words.size() > 1) dos::usageError(text::kProgramName, text::json::kJsonUsage);
  words.insert(words.end(), switches.begin(), switches.end());
  const std::string tail = tailOf(argv[0], words);
  if (json) {
    oxlist::runJsonLister(state, tail, named);
  } else {
    oxlist::runLister(state, tail, named);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return dos::runProgram(text::kProgramName, runOxlist, argc, argv, console::flushStandardOutput);
}
