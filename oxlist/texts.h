#pragma once
// Every text the lister writes.
#include <array>
#include <string_view>

namespace oxlist::text {

// Line feed then carriage return: the lister's line end, in this order.
constexpr std::string_view kLineEnd = "\n\r";
constexpr std::string_view kLineFeed = "\n";

constexpr std::string_view kPausePrompt = "Press any key to continue . . .";
constexpr std::string_view kInvalidDrive = "Invalid Drive Specification";

constexpr std::string_view kVolumeInDrive = " Volume in Drive ";
constexpr std::string_view kHasNoLabel = " has no label";
constexpr std::string_view kLabelIs = " is ";
constexpr std::string_view kSerialNumberIs = " Volume Serial Number is ";
constexpr std::string_view kDirectoryOf = " Directory of ";
constexpr std::string_view kOrvexMark = "   ORVEX";
constexpr std::string_view kNoMatch = "  No matching Files or DOSPaths found.";

constexpr std::string_view kDirectorySize = " <DIR>     ";
constexpr std::string_view kDirectoryBlocks = "   0     ";
constexpr std::string_view kDirectoryType = "  DIR";
constexpr std::string_view kBlockColumnGap = "   ";
constexpr std::string_view kTypeColumnGap = "  ";

constexpr std::string_view kOneFile = "         1 File  ";
constexpr std::string_view kFilesIndent = "   ";
constexpr std::string_view kFiles = " Files ";
constexpr std::string_view kBytes = " Bytes             ";
constexpr std::string_view kBlocksListed = " BLOCKS LISTED.";
constexpr std::string_view kFreeIndent = "           ";
constexpr std::string_view kBytesFree = " Bytes Free        ";
constexpr std::string_view kBlocksFree = " BLOCKS FREE.";

constexpr std::string_view kAllFiles = "*.*";

constexpr std::array<std::string_view, 9> kHelp = {
    "",
    "OXLIST - ORVEX FS Displayer V" ORVEX_VERSION " - C64 files in DOS directories, for Linux",
    "",
    "OXLIST [drive:][path][filespec] [/P][/C][/?]",
    "",
    "  /P  - Pause every 25 lines.",
    "  /C  - Display only ORVEX files.",
    "  /?  - Display this help screen.",
    "",
};

constexpr std::string_view kVersion = "oxlist (ORVEX) " ORVEX_VERSION;

}  // namespace oxlist::text

// `oxlist --inside IMAGE`: an image's own directory, as a C64 lists it.
namespace oxlist::text {

constexpr std::string_view kInsideOption = "--inside";
constexpr std::string_view kInsideUsage = "usage: oxlist --inside IMAGE";
constexpr std::string_view kNotAnImage = "Not a tape, disk or PC64 image";
constexpr std::string_view kHeaderStart = "0 \"";
constexpr std::string_view kHeaderEnd = "\" ";
constexpr std::string_view kTapeFormat = "T64";
constexpr std::string_view kEntriesFree = " ENTRIES FREE.";
constexpr std::string_view kAddressGap = "  $";
constexpr std::string_view kAddressDash = "-$";

// --help: the "/?" screen, then these lines.
constexpr std::array<std::string_view, 6> kLongOptionLines = {
    "Long options:",
    "  --inside IMAGE  - List the directory inside a T64, D64, D71, D81 or PC64",
    "                    image, as a C64 lists it.",
    "  --help, -h      - This screen.   --version  - The version.",
    "",
    "See the manual page oxlist(1) for more.",
};

}  // namespace oxlist::text
