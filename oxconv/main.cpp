// oxconv: turns raw C64 program files and C64S tape images into OVX
// containers, and containers back into raw binary files.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "oxconv/basic_command.h"
#include "oxconv/command.h"
#include "oxconv/convert.h"
#include "oxconv/extract.h"
#include "oxconv/texts.h"
#include "oxconv/to_image.h"
#include "platform/dos/dos.h"
#include "platform/line/console_line.h"
#include "platform/program/options.h"
#include "platform/program/program.h"

namespace {

// The Linux spellings of the help and version requests; the first one given wins.
bool answeredLinuxOptions(const dos::ScannedArguments& line) {
  for (const dos::CommandWord& word : line.words) {
    if (word.option == oxconv::text::kHelpOption || word.option == oxconv::text::kShortHelpOption) {
      oxconv::printHelp();
      for (const std::string_view text : oxconv::text::kLongOptionLines)
        console::writeStandardOutput(std::string(text) + "\n");
      console::writeStandardOutput(oxconv::text::basic::kOptions);
      for (const std::string_view text : oxconv::text::kLinuxHelpLines)
        console::writeStandardOutput(std::string(text) + "\n");
      console::writeStandardOutput(std::string(oxconv::text::kManualPage) + "\n");
      return true;
    }
    if (word.option == oxconv::text::kVersionOption) {
      console::writeStandardOutput(std::string(oxconv::text::kVersionPrefix) + ORVEX_VERSION + "\n");
      return true;
    }
  }
  return false;
}

// The BASIC text forms read their own words: the scanned line handed back as
// words, a name after "--" that starts with "-" written "./-name" (the same
// file) so that it cannot be read as an option again.
int runBasicText(const dos::ScannedArguments& line, char* programName) {
  std::vector<std::string> words;
  for (const dos::CommandWord& word : line.words) {
    if (!word.option.empty()) {
      words.emplace_back(word.option);
      if (word.option == oxconv::text::basic::kLoad) words.push_back(word.text);
    } else if (word.afterEnd && word.text.size() > 1 && word.text.front() == '-') {
      words.push_back("./" + word.text);
    } else {
      words.push_back(word.text);
    }
  }
  std::vector<char*> argv = {programName};
  for (std::string& word : words) argv.push_back(word.data());
  return oxconv::runBasicText(static_cast<int>(argv.size()), argv.data());
}

// The DOS form: the operands make the command tail, and those after "--" are
// file names whatever they look like.
int runDosForm(const dos::ScannedArguments& line, char* programName) {
  if (const std::string_view option = line.firstOptionOutside({}); !option.empty())
    oxconv::refuseOptionOutOfPlace(option);
  int namesFrom = oxconv::kWordSlots;
  std::vector<char*> argv = {programName};
  std::vector<std::string> words;
  for (const dos::CommandWord& word : line.words) {
    // The k-th operand is the k-th word of the tail.
    if (word.afterEnd && namesFrom == oxconv::kWordSlots) namesFrom = static_cast<int>(words.size());
    words.push_back(word.text);
    // After "--" a word such as "/N" is the host path it spells, not the switch.
    if (std::string dosPath; word.afterEnd && oxconv::isSwitchWord(word.text) && dos::hostToDosPath(word.text, dosPath))
      words.back() = dosPath;
  }
  for (std::string& word : words) argv.push_back(word.data());
  oxconv::ConversionSettings settings;
  return oxconv::runConverter(dos::commandTail(static_cast<int>(argv.size()), argv.data(), oxconv::isSwitchWord),
                              settings, namesFrom);
}

// The image forms take no switch word, and none is ever a file name there:
// "/?" shows the help screen, "/N" and "/N:name" are refused. True when the
// help was shown.
bool answeredImageFormSwitches(const dos::ScannedArguments& line) {
  for (const dos::CommandWord& word : line.words)
    if (word.option.empty() && !word.afterEnd && word.text == oxconv::text::kHelpSwitch) {
      oxconv::printHelp();
      return true;
    }
  for (const dos::CommandWord& word : line.words)
    if (word.option.empty() && !word.afterEnd && oxconv::isSwitchWord(word.text))
      dos::usageError(oxconv::text::kProgramName, std::string(oxconv::text::kSwitchInImageForm) + word.text);
  return false;
}

int converterMain(int argc, char** argv) {
  // First: a mount table that cannot be right ends every run before anything else.
  dos::initialise();
  const dos::ScannedArguments line =
      dos::scanArguments(oxconv::text::kProgramName, argc, argv, oxconv::kCommandLineOptions);
  if (answeredLinuxOptions(line)) return 0;
  if (line.has(oxconv::text::basic::kToText) || line.has(oxconv::text::basic::kFromText))
    return runBasicText(line, argv[0]);
  const bool imageForm = line.has(oxconv::text::to_image::kOption) || line.has(oxconv::text::kAllEntriesOption);
  if (imageForm && answeredImageFormSwitches(line)) return 0;
  if (line.has(oxconv::text::to_image::kOption)) return oxconv::toImageMain(line, argv[0]);
  if (line.has(oxconv::text::kAllEntriesOption)) return oxconv::allEntriesMain(line, argv[0]);
  return runDosForm(line, argv[0]);
}

}  // namespace

int main(int argc, char** argv) {
  return dos::runProgram(oxconv::text::kProgramName, converterMain, argc, argv, console::flushStandardOutput);
}
