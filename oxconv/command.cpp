#include "oxconv/command.h"

#include "oxconv/texts.h"

namespace oxconv {

namespace {

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// With the slots full, a further name is only counted, so that pickFileNames can still refuse the
// command line.
void addWord(WordList& list, std::string_view word) {
  if (list.count < kWordSlots) {
    list.words[static_cast<size_t>(list.count++)] = std::string(word);
  } else if (!word.empty() && !isSwitchWord(word)) {
    ++list.droppedNames;
  }
}

// "/N:" name rest: a quoted rest loses its first and last characters.
std::string nameFromRest(std::string_view rest) {
  // A lone quote gives an empty name; without the size test, size() - 2 would wrap round.
  if (!rest.empty() && rest.front() == '"')
    return rest.size() < 2 ? std::string() : std::string(rest.substr(1, rest.size() - 2));
  return std::string(rest);
}

}  // namespace

std::string commandText(std::string_view commandTail) {
  size_t first = 0;
  size_t last = commandTail.size();
  while (first < last && commandTail[first] == ' ') ++first;
  while (last > first && commandTail[last - 1] == ' ') --last;
  std::string text(commandTail.substr(first, last - first));
  for (char& c : text) c = upperAscii(c);
  return text;
}

WordList splitCommandWords(std::string_view text) {
  WordList list;
  const size_t n = text.size();
  size_t start = 0;  // 0-based position of the word being read
  bool inQuotes = false;
  for (size_t i = 0; i < n; ++i) {
    // The last character ends a word and belongs to it, so the text must come without trailing
    // spaces: in "A B", i = 1 adds "A" and i = 2 adds "B".
    const bool last = i + 1 == n;
    if ((text[i] == ' ' && !inQuotes) || last) {
      addWord(list, text.substr(start, last ? n - start : i - start));
      start = i + 1;
    }
    if (text[i] == '"') inQuotes = !inQuotes;
  }
  return list;
}

CommandAction scanSwitches(WordList& words, ConversionSettings& settings, int namesFrom) {
  for (int k = 0; k < words.count && k < namesFrom; ++k) {
    std::string& word = words.words[static_cast<size_t>(k)];
    if (word.starts_with(text::kNameSwitch)) {
      settings.extendedName = nameFromRest(std::string_view(word).substr(text::kNameSwitch.size()));
      word.clear();
    }
    if (word == text::kPromptSwitch) {
      settings.promptForName = true;
      word.clear();
    }
    if (word == text::kHelpSwitch) return CommandAction::showHelp;
  }
  return CommandAction::convert;
}

CommandAction pickFileNames(WordList& words, ConversionSettings& settings) {
  int picked = 0;
  for (int k = 0; k < words.count; ++k) {
    std::string& word = words.words[static_cast<size_t>(k)];
    if (word.empty()) continue;
    if (picked == 0) {
      settings.sourceName = word;
      word.clear();
    } else if (picked == 1) {
      settings.destinationName = word;
    }
    ++picked;
  }
  // picked counts on past the two names stored: two picked and one dropped make 3, which is
  // refused.
  if (picked + words.droppedNames > 2) return CommandAction::tooManyNames;
  return picked == 2 ? CommandAction::convert : CommandAction::showHelp;
}

CommandAction readCommandLine(std::string_view commandTail, ConversionSettings& settings, int namesFrom) {
  WordList words = splitCommandWords(commandText(commandTail));
  if (scanSwitches(words, settings, namesFrom) == CommandAction::showHelp) return CommandAction::showHelp;
  return pickFileNames(words, settings);
}

bool isSwitchWord(std::string_view word) {
  const std::string upper = commandText(word);
  if (upper.size() != word.size()) return false;  // spaces around it: not one switch word
  return upper == text::kHelpSwitch || upper == text::kPromptSwitch || upper.starts_with(text::kNameSwitch);
}

const std::array<dos::LongOption, 13> kCommandLineOptions = {{
    {text::kHelpOption},
    {text::kShortHelpOption},
    {text::kVersionOption},
    {text::basic::kToText},
    {text::basic::kFromText},
    {text::basic::kUnicode},
    {text::basic::kLoad, true},
    {text::basic::kRaw},
    {text::kAllEntriesOption},
    {text::kForceOption},
    {text::to_image::kOption},
    {text::to_image::kNewOption},
    {text::to_image::kNameOption, true},
}};

void refuseOptionOutOfPlace(std::string_view option) {
  std::string_view form = text::kAllEntriesOption;
  if (option == text::basic::kUnicode) form = text::basic::kToText;
  if (option == text::basic::kLoad || option == text::basic::kRaw) form = text::basic::kFromText;
  if (option == text::to_image::kNewOption || option == text::to_image::kNameOption) form = text::to_image::kOption;
  dos::usageError(text::kProgramName, std::string(text::kOptionWord) + std::string(option) +
                                          std::string(text::kGoesOnlyWith) + std::string(form));
}

}  // namespace oxconv
