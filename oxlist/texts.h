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

// --help: after the help screen, what a Linux shell changes.
constexpr std::array<std::string_view, 9> kLinuxHelp = {
    "On Linux:",
    "  /P: \"Pause every 25 lines\" is a page of 24 listed lines and the prompt.",
    "  Quote a DOS pattern (oxlist '*.OVX'): the shell would turn it into file",
    "  names, and the words after the first are ignored.",
    "  Drives: C: is $HOME, Z: is /; ORVEX_DRIVES=D=/media/usb adds more.",
    "  Aliases such as LONGGA~1.OVX hold for one run only; after files were",
    "  deleted or created, a later run may differ: scripts use host names.",
    "  --help, -h  this screen;  --version  the version.",
    "",
};

constexpr std::string_view kVersion = "oxlist (ORVEX) " ORVEX_VERSION;
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kShortHelpOption = "-h";
constexpr std::string_view kVersionOption = "--version";

// The name the program goes by in failure reports and notices.
constexpr std::string_view kProgramName = "oxlist";

// The notice on standard error when words after the path were ignored (the
// shell expanded an unquoted pattern, most likely): the first such word goes between.
constexpr std::string_view kIgnoredWordsStart = "oxlist: further words ignored, from ";
constexpr std::string_view kIgnoredWordsEnd = " on; a DOS pattern must be quoted, as in oxlist '*.OVX'";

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
constexpr std::string_view kEntryFree = " ENTRY FREE.";
// What the listing could not read: the failure report after the lines read,
// in the words oxconv --all-entries uses for the same damage.
constexpr std::string_view kSectorWord = " sector ";
constexpr std::string_view kHeaderCut = "the PC64 header is cut short";
constexpr std::string_view kChainMissing = "the image ends before track ";
constexpr std::string_view kDataPastEndPrefix = "its data offset ";
constexpr std::string_view kDataPastEndSuffix = " lies past the end of the tape";
// A tape header that claims more slots than lie before the first file's
// data, said after the title: "  (the header claims N directory slots, room
// for M before the data)".
constexpr std::string_view kSlotsClaimedOpen = "  (";
constexpr std::string_view kSlotsClaimedPrefix = "the header claims ";
constexpr std::string_view kSlotsClaimedMiddle = " directory slots, room for ";
constexpr std::string_view kSlotClaimedMiddle = " directory slot, room for ";
constexpr std::string_view kSlotsClaimedSuffix = " before the data";
constexpr std::string_view kSlotsClaimedClose = ")";
constexpr std::string_view kAddressGap = "  $";
constexpr std::string_view kAddressDash = "-$";

// --help: the "/?" screen, these lines, the Linux notes, then the manual page.
constexpr std::array<std::string_view, 10> kLongOptionLines = {
    "Long options:",
    "  --inside IMAGE  - List the directory inside a T64, D64, D71, D81 or PC64",
    "                    image, as a C64 lists it.",
    "  --json [PATH]   - The listing as one JSON document for scripts (jq): every",
    "                    entry's host and DOS name, kind, exact size and time, and",
    "                    a container's name, type and blocks. /C filters as ever.",
    "  --inside --json IMAGE - The image's directory as JSON.",
    "  --              - Ends the options: every word after it is a file name.",
    "  Usage errors (an unknown option, a missing IMAGE) end with exit status 2.",
    "",
};
constexpr std::string_view kManualPage = "See the manual page oxlist(1) for more.";

}  // namespace oxlist::text

// `oxlist --json`: the option and the document's keys and values.
namespace oxlist::text::json {

constexpr std::string_view kJsonOption = "--json";
constexpr std::string_view kJsonUsage = "usage: oxlist --json [PATH] [/C]  or  oxlist --inside --json IMAGE";
constexpr std::string_view kDirectoryObject = "directory";
constexpr std::string_view kImageObject = "image";
constexpr std::string_view kEntries = "entries";
constexpr std::string_view kDos = "dos";
constexpr std::string_view kHost = "host";
constexpr std::string_view kPattern = "pattern";
constexpr std::string_view kHexSuffix = "_hex";
constexpr std::string_view kHostName = "host_name";
constexpr std::string_view kDosName = "dos_name";
constexpr std::string_view kKind = "kind";
constexpr std::string_view kSize = "size";
constexpr std::string_view kModified = "mtime";
constexpr std::string_view kName = "name";
constexpr std::string_view kNameHex = "name_hex";
constexpr std::string_view kType = "type";
constexpr std::string_view kTypeByte = "type_byte";
constexpr std::string_view kBlocks = "blocks";
constexpr std::string_view kClosed = "closed";
constexpr std::string_view kLocked = "locked";
constexpr std::string_view kStartAddress = "start_address";
constexpr std::string_view kEndAddress = "end_address";
constexpr std::string_view kFormat = "format";
constexpr std::string_view kId = "id";
constexpr std::string_view kBlocksFree = "blocks_free";
constexpr std::string_view kEntriesFree = "entries_free";
constexpr std::string_view kDirectory = "directory";
constexpr std::string_view kContainer = "container";
constexpr std::string_view kFile = "file";
constexpr std::string_view kDisk = "disk";
constexpr std::string_view kTape = "tape";
constexpr std::string_view kPc64 = "pc64";

}  // namespace oxlist::text::json
