// Command tails -> command text, words, switch scan and file names. The scan
// hands back an action, so "/?" never prints or ends the run here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/require.h"
#include "oxconv/command.h"

namespace {

std::string joined(const oxconv::WordList& list) {
  std::string text;
  for (int k = 0; k < list.count; ++k) {
    if (k > 0) text += ' ';
    text += list.words[static_cast<size_t>(k)];
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view tail(reinterpret_cast<const char*>(data), size);
  const std::string text = oxconv::commandText(tail);
  require(text.size() <= tail.size());

  oxconv::WordList words = oxconv::splitCommandWords(text);
  require(words.count >= 0 && words.count <= oxconv::kWordSlots);
  require(text.empty() == (words.count == 0));
  // The words are the text cut at single spaces: joined again they give it
  // back, all of it unless words past the eleventh were dropped.
  const std::string again = joined(words);
  if (words.count < oxconv::kWordSlots) require(again == text);
  require(std::string_view(text).starts_with(again));

  oxconv::ConversionSettings settings;
  oxconv::CommandAction action = oxconv::scanSwitches(words, settings);
  if (action == oxconv::CommandAction::convert) action = oxconv::pickFileNames(words, settings);
  if (action == oxconv::CommandAction::convert) {
    require(!settings.sourceName.empty() && !settings.destinationName.empty());
    require(!oxconv::isSwitchWord(settings.sourceName) && !oxconv::isSwitchWord(settings.destinationName));
  }
  require(settings.extendedName.size() <= text.size());

  oxconv::ConversionSettings whole;
  require(oxconv::readCommandLine(tail, whole) == action);
  if (action == oxconv::CommandAction::convert) {
    require(whole.sourceName == settings.sourceName && whole.destinationName == settings.destinationName);
    require(whole.extendedName == settings.extendedName && whole.promptForName == settings.promptForName);
  }
  (void)oxconv::isSwitchWord(tail);
  return 0;
}
