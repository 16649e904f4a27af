#pragma once
// The converter's command line: the command text, its words, the switches and
// the two file names.
#include <array>
#include <string>
#include <string_view>

#include "platform/program/options.h"

namespace oxconv {

// What one run converts, as the command line sets it.
struct ConversionSettings {
  std::string sourceName;       // first file name word, upper case, quotes kept
  std::string destinationName;  // second file name word, likewise
  std::string extendedName;     // from "/N:" or the prompt; empty means the default name
  bool promptForName = false;   // "/N" seen: ask for the extended name
};

// The word list: room for 11 words, filled in command-line order. A word may be
// empty; words past the eleventh are dropped (a DOS command tail of 127
// characters cannot hold more that matter).
constexpr int kWordSlots = 11;
struct WordList {
  std::array<std::string, kWordSlots> words;  // slots 0 .. count-1 are filled
  int count = 0;                              // number of slots filled
  int droppedNames = 0;                       // non-empty words past the slots that are no switches
};

// What the command line asks for once it has been read.
enum class CommandAction {
  convert,       // both file names are set
  showHelp,      // "/?" was given, or fewer than two file names
  tooManyNames,  // more than two file names: a DOS pattern the shell expanded, most likely
};

// The command text: letters a to z made upper case, leading and trailing
// spaces removed.
std::string commandText(std::string_view commandTail);

// Splits the command text at spaces outside double quotes. Quotes stay part of
// their word, two spaces give an empty word between them, an unclosed quote
// takes the rest of the text. An empty text gives no words.
WordList splitCommandWords(std::string_view text);

// Reads "/N:", "/N" and "/?" from the words, clearing the switch words it
// takes. Stops at "/?" with showHelp; the caller prints the help screen.
// Words from `namesFrom` on are file names only (they came after "--").
CommandAction scanSwitches(WordList& words, ConversionSettings& settings, int namesFrom = kWordSlots);

// Takes the first two non-empty words as source and destination names;
// showHelp when fewer than two remain, tooManyNames when more do (on Linux
// they come from a pattern the shell expanded, and the second of them would
// be overwritten).
CommandAction pickFileNames(WordList& words, ConversionSettings& settings);

// The whole command line: text, words, switches, names; words from
// `namesFrom` on are never switches.
CommandAction readCommandLine(std::string_view commandTail, ConversionSettings& settings, int namesFrom = kWordSlots);

// True for the words that are switches and never file names ("/?", "/N",
// "/N:..."), in either case; the command tail keeps them from becoming paths.
bool isSwitchWord(std::string_view word);

// The options the converter knows, for dos::scanArguments: --help, -h,
// --version, and those of the long-option forms.
extern const std::array<dos::LongOption, 13> kCommandLineOptions;

// Ends with the usage error (status 2) for a known option given without the
// form it belongs to ("--force" without "--all-entries").
[[noreturn]] void refuseOptionOutOfPlace(std::string_view option);

}  // namespace oxconv
