/*
 * Turns argv into an ordered list of words, each an operand or a known option with its operand,
 * which the query methods then search linearly. Scanning stops at the first bad word: usageError
 * prints the message itself and throws ProgramExit, so no partial result reaches the caller.
 */
#include "platform/program/options.h"

#include <cstdio>

#include "platform/names/cp437.h"
#include "platform/program/program.h"

namespace dos {

namespace {

// A lone "-" is too short to count, so it stays an operand; "-5" counts and must be in the known
// table.
bool looksLikeOption(std::string_view word) { return word.size() >= 2 && word[0] == '-'; }

const LongOption* findOption(std::span<const LongOption> known, std::string_view name) {
  for (const LongOption& option : known)
    if (option.name == name) return &option;
  return nullptr;
}

}  // namespace

bool ScannedArguments::has(std::string_view option) const {
  for (const CommandWord& word : words)
    if (word.option == option) return true;
  return false;
}

// Later words overwrite earlier ones: "--load=1 --load=2" gives "2". An empty result can also mean
// "--load=", which has() tells apart from an absent option.
std::string ScannedArguments::operandOf(std::string_view option) const {
  std::string value;
  for (const CommandWord& word : words)
    if (word.option == option) value = word.text;
  return value;
}

std::vector<std::string> ScannedArguments::operands() const {
  std::vector<std::string> result;
  for (const CommandWord& word : words)
    if (word.option.empty()) result.push_back(word.text);
  return result;
}

std::string_view ScannedArguments::firstOptionOutside(std::span<const std::string_view> allowed) const {
  for (const CommandWord& word : words) {
    if (word.option.empty()) continue;
    bool found = false;
    for (const std::string_view name : allowed) found = found || name == word.option;
    if (!found) return word.option;
  }
  return {};
}

// The stored option names are views taken from `known`, so the text behind that table must outlive
// the result.
ScannedArguments scanArguments(std::string_view program, int argc, char** argv, std::span<const LongOption> known) {
  ScannedArguments scanned;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i] != nullptr ? argv[i] : "";
    if (scanned.ended || !looksLikeOption(word)) {
      scanned.words.push_back({{}, std::string(word), scanned.ended});
      continue;
    }
    if (word == "--") {
      scanned.ended = true;
      continue;
    }
    // "--name=VALUE" gives its operand in the same word; short options never do.
    const std::size_t equals = word.starts_with("--") ? word.find('=') : std::string_view::npos;
    // Without an equals sign the count is npos and the name is the whole word, so "-h=3" is looked
    // up unsplit.
    const std::string_view name = word.substr(0, equals);
    const LongOption* option = findOption(known, name);
    if (option == nullptr) usageError(program, std::string(kUnknownOption) + std::string(word));
    if (equals != std::string_view::npos && !option->takesOperand)
      usageError(program, std::string(kNeedsOperandStart) + std::string(name) + std::string(kTakesNoOperandEnd));
    std::string operand;
    if (equals != std::string_view::npos) {
      operand = std::string(word.substr(equals + 1));
    } else if (option->takesOperand) {
      if (i + 1 >= argc || argv[i + 1] == nullptr)
        usageError(program, std::string(kNeedsOperandStart) + std::string(name) + std::string(kNeedsOperandEnd));
      // The next word is taken whatever it looks like: "--load --" makes "--" the operand and does
      // not end the options.
      operand = argv[++i];
    }
    scanned.words.push_back({option->name, operand, false});
  }
  return scanned;
}

void usageError(std::string_view program, std::string_view message) {
  // Through code page 437 and back: a control byte or broken UTF-8 in a
  // typed word shows as a glyph, never as a terminal command.
  const std::string text = std::string(program) + ": " + cp437::toUtf8(cp437::fromUtf8(message, '?')) + "\n" +
                           std::string(kTryHelpStart) + std::string(program) + std::string(kTryHelpEnd) + "\n";
  std::fflush(stdout);
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  // The report is empty because the message is already out; runProgram then prints nothing more
  // and returns the status.
  throw ProgramExit{kUsageStatus, ""};
}

}  // namespace dos
