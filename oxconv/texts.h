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
