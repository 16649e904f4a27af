#pragma once
// Every text the converter prints: the help screen, the messages, the prompt
// and the kind names.
#include <array>
#include <string_view>

namespace oxconv::text {

// The help screen, line by line.
constexpr std::array<std::string_view, 11> kHelpLines = {
    "ORVEX Convert-OVX Utility v1.00",
    "Copyright (C) ORVEX for Linux",
    "",
    "OXCONV </?|source_file destination_file [/N[:\"Extended name\"]]>",
    "",
    "   Converts OVX files to raw binary, and a variety of filetypes to OVX format.",
    "",
    "   /N   -  Specify alternate extended file name to the default chosen by this",
    "            utility. ",
    "   /?   -  Displays this help screen.",
    "",
};

// --help: after the help screen, what a Linux shell changes.
constexpr std::array<std::string_view, 7> kLinuxHelpLines = {
    "On Linux:",
    "   Quote a DOS pattern ('*.PRG'): the shell would turn it into file names,",
    "   and the second name would be overwritten. More than two are refused.",
    "   A name with spaces goes in quotes: oxconv game.prg game.ovx \"/N:MY GAME\"",
    "   Drives: C: is $HOME, Z: is /; ORVEX_DRIVES=D=/media/usb adds more.",
    "   --help, -h  this screen;  --version  the version.",
    "",
};

// "Converting <source> to raw binary file."
constexpr std::string_view kConvertingPrefix = "Converting ";
constexpr std::string_view kToRawSuffix = " to raw binary file.";
// "Converting <kind name> file to OVX format."
constexpr std::string_view kToContainerSuffix = " file to OVX format.";

constexpr std::string_view kPrompt = "Enter extended name for file:";
constexpr std::string_view kConverted = "File converted.";
// A source whose size does not fit the header's signed 32-bit data length.
constexpr std::string_view kTooLarge = "File too large for a container";
// More than two file names (an unquoted DOS pattern the shell expanded).
constexpr std::string_view kTooManyNames = "Too many file names";

// Kind names by kind code; every code from 3 on shows as "Unknown".
constexpr std::array<std::string_view, 3> kKindNames = {"PC-DOS", "ORVEX", "C64S Tape"};
constexpr std::string_view kUnknownKind = "Unknown";

// Switch words, as they stand in the upper-case command text.
constexpr std::string_view kHelpSwitch = "/?";
constexpr std::string_view kPromptSwitch = "/N";
constexpr std::string_view kNameSwitch = "/N:";

// The name the program goes by in failure reports and in --version.
constexpr std::string_view kProgramName = "oxconv";
constexpr std::string_view kVersionPrefix = "oxconv (ORVEX) ";

}  // namespace oxconv::text

// ------------------------------------------ BASIC programs as text ---
namespace oxconv::text::basic {

constexpr std::string_view kToText = "--to-text";
constexpr std::string_view kFromText = "--from-text";
constexpr std::string_view kUnicode = "--unicode";
constexpr std::string_view kLoad = "--load";
constexpr std::string_view kRaw = "--raw";
constexpr std::string_view kStandardStream = "-";
constexpr std::string_view kContainerExtension = ".OVX";
constexpr std::string_view kRawExtension = ".PRG";

// After the help screen for --help.
constexpr std::string_view kLongOptions =
    "Long options:\n"
    "  --to-text PROGRAM [TEXT] [--unicode]\n"
    "      Writes the C64 BASIC V2 program PROGRAM (an OVX file, or a raw\n"
    "      program file with its load address) as UTF-8 text, one line per\n"
    "      program line, keywords in lower case and {mnemonics} for control\n"
    "      codes and graphics ({clr}, {rvs on}, {red}, {CBM-A}, {SHIFT-A}, {pi},\n"
    "      {$xx} for any byte), to TEXT or standard output. --unicode writes the\n"
    "      graphics as Unicode characters (Symbols for Legacy Computing). A\n"
    "      stored link that does not point at the next line, a line without its\n"
    "      end or a program without its end is reported on standard error and\n"
    "      makes the exit status 1.\n"
    "  --from-text TEXT [PROGRAM] [--load ADDRESS] [--raw]\n"
    "      Tokenises TEXT (- for standard input) as the C64's editor does\n"
    "      (keywords and letters in either case; ? for print; abbreviations such\n"
    "      as p{SHIFT-O}) and writes an OVX file named after TEXT with the\n"
    "      extension .OVX, or PROGRAM (- for standard output). --raw writes a raw\n"
    "      program file (.PRG) instead. --load sets the load address the links\n"
    "      are computed from (0x0801, $0801 or 2049; default 0x0801). Line\n"
    "      numbers run from 0 to 63999 in ascending order; a line that cannot be\n"
    "      stored is reported with its number and nothing is written. {$xx}\n"
    "      stores the byte xx as it is.\n"
    "\n"
    "  Round trip: --from-text of --to-text gives every program the C64's\n"
    "  editor can produce back byte for byte, with the same --load. Lines the\n"
    "  editor cannot produce (hand-made token streams) are written with {$xx}\n"
    "  for each byte outside quotes and REM text, so they come back too. What\n"
    "  never comes back: stored links (they are computed afresh), line numbers\n"
    "  above 63999 or out of order (shown as stored, refused by --from-text),\n"
    "  the load address (give it with --load) and anything after the end of\n"
    "  the program (not shown; noted on standard error).\n"
    "\n"
    "  Examples:\n"
    "    oxconv --to-text GAME.OVX game.txt\n"
    "    oxconv --from-text game.txt GAME.OVX\n"
    "    oxconv --from-text game.txt game.prg --raw --load 0x1001\n"
    "\n"
    "See man oxconv for the whole manual.\n";

constexpr std::string_view kUsage =
    "Usage: oxconv --to-text PROGRAM [TEXT] [--unicode] | --from-text TEXT [PROGRAM] [--load ADDRESS] [--raw]";
constexpr std::string_view kBadAddress = "Load address must be 0 to 65535 (0x0801, $0801 or 2049)";
constexpr std::string_view kNeedsProgramName = "A program name is needed when the text comes from standard input";
constexpr std::string_view kTextTooLarge = "Text too large for a C64 BASIC program";

// Reports of the program walk: "<program>: line 20: <problem>".
constexpr std::string_view kLinePrefix = "line ";
constexpr std::string_view kBadLink = "its link does not point at the next line";
constexpr std::string_view kLineWithoutEnd = "the data end before the line's zero byte";
constexpr std::string_view kProgramWithoutEnd = "the data end before the end of the program";
constexpr std::string_view kNoLines = "the data end before the first line";
constexpr std::string_view kBytesAfterEnd = " bytes after the end of the program are not part of the text";

// Reports of the tokeniser: "<text>:12: line 120: <problem>".
constexpr std::string_view kNoLineNumber = "no line number at ";
constexpr std::string_view kLineNumberTooHigh = "line number above 63999";
constexpr std::string_view kNotAscending = "line number not above the line before, ";
constexpr std::string_view kUnknownMnemonic = "unknown mnemonic ";
constexpr std::string_view kNoPetsciiForm = "character with no PETSCII form: ";
constexpr std::string_view kZeroByte = "a line cannot hold a zero byte: ";
constexpr std::string_view kInvalidUtf8 = "text that is not UTF-8";
constexpr std::string_view kPastEndOfMemory = "the program would run past address $FFFF";
constexpr std::string_view kLongLine = " bytes, longer than the C64's editor can enter (kept)";
constexpr std::string_view kNothingWritten = "nothing written";

}  // namespace oxconv::text::basic
