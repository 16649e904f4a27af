#pragma once
// The GNU half of a command line, beside the DOS words every program keeps:
// long options ("--name", "--name=VALUE", "--name VALUE") wherever they
// stand, a few short ones ("-h"), "--" ending the options, and the usage
// error (exit status 2) for a word that looks like an option and is none.
// Words that are no options (DOS switches such as "/P", file names, "-" for
// standard input or output) are operands, in command-line order.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// An option a program knows.
struct LongOption {
  std::string_view name;      // "--load", "-h"
  bool takesOperand = false;  // "--load 0x0801" or "--load=0x0801"
};

// One word of the command line after the scan.
struct CommandWord {
  std::string_view option;  // the known option's name; empty for an operand
  std::string text;         // an option's operand ("" for one that takes none), or the operand word
  bool afterEnd = false;    // an operand after "--": a file name, whatever it looks like
};

struct ScannedArguments {
  std::vector<CommandWord> words;  // in command-line order, "--" itself left out
  bool ended = false;              // "--" was given

  bool has(std::string_view option) const;
  // The operand of the last `option` given ("" when it is not given).
  std::string operandOf(std::string_view option) const;
  // Every operand, in order.
  std::vector<std::string> operands() const;
  // The first option given that is not in `allowed` ("" when none is).
  std::string_view firstOptionOutside(std::span<const std::string_view> allowed) const;
};

// The words of argv[1..]. An unknown option, one that lacks its operand or
// one given an operand it does not take ends the program through usageError.
ScannedArguments scanArguments(std::string_view program, int argc, char** argv, std::span<const LongOption> known);

// Texts of the usage error.
constexpr std::string_view kUnknownOption = "unknown option ";
constexpr std::string_view kNeedsOperandStart = "option ";
constexpr std::string_view kNeedsOperandEnd = " needs an operand";
constexpr std::string_view kTakesNoOperandEnd = " takes no operand";
constexpr std::string_view kTryHelpStart = "Try '";
constexpr std::string_view kTryHelpEnd = " --help'.";
constexpr int kUsageStatus = 2;  // what GNU tools give a usage error

// Ends the program with status 2: "PROGRAM: MESSAGE" and "Try 'PROGRAM
// --help'." on standard error. Words the user typed in the message are
// shown through the code page 437 glyphs, so no control byte reaches a terminal.
[[noreturn]] void usageError(std::string_view program, std::string_view message);

}  // namespace dos
