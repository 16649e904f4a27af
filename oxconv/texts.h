#pragma once
// Every text the converter prints: the help screen, the messages, the prompt
// and the kind names.
#include <array>
#include <string_view>

#include "common/image_words.h"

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
constexpr std::array<std::string_view, 9> kLinuxHelpLines = {
    "On Linux:",
    "   Quote a DOS pattern ('*.PRG'): the shell would turn it into file names,",
    "   and the second name would be overwritten. More than two are refused.",
    "   A name with spaces goes in quotes: oxconv game.prg game.ovx \"/N:MY GAME\"",
    "   Drives: C: is $HOME, Z: is /; ORVEX_DRIVES=D=/media/usb adds more.",
    "   Aliases such as LONGGA~1.OVX hold for one run only; after files were",
    "   deleted or created, a later run may differ: scripts use host names.",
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

// In the long options of --help, after those of the other long options.
constexpr std::string_view kOptions =
    "   --to-text PROGRAM [TEXT] [--unicode]\n"
    "            the C64 BASIC V2 program PROGRAM (an OVX file, or a raw program\n"
    "            file with its load address) as UTF-8 text to TEXT or standard\n"
    "            output: one line per program line, keywords in lower case,\n"
    "            {mnemonics} for control codes and graphics ({clr}, {rvs on},\n"
    "            {red}, {CBM-A}, {SHIFT-A}, {pi}; {$xx} for any byte). --unicode\n"
    "            writes the graphics as Unicode (Symbols for Legacy Computing).\n"
    "            A link that does not point at the next line, or a program that\n"
    "            ends too early, is reported on standard error with exit status 1.\n"
    "   --from-text TEXT [PROGRAM] [--load ADDRESS] [--raw]\n"
    "            TEXT (- for standard input) tokenised as the C64's editor does\n"
    "            (either case; ? for print; abbreviations such as p{SHIFT-O}), as\n"
    "            an OVX file named after TEXT with .OVX, or PROGRAM (- for\n"
    "            standard output); --raw writes a raw program file (.PRG). --load\n"
    "            sets the address the links start from (0x0801, $0801 or 2049;\n"
    "            default 0x0801). Line numbers 0 to 63999, ascending. A line that\n"
    "            cannot be stored is reported with its number and nothing is\n"
    "            written. {$xx} stores the byte xx as it is.\n"
    "            Round trip: --from-text of --to-text gives back every program the\n"
    "            C64's editor can produce, byte for byte, with the same --load.\n"
    "            Lines it cannot produce (hand-made token streams) are written\n"
    "            with {$xx} for each byte outside quotes and REM text, so they\n"
    "            come back too. Never kept: stored links (computed afresh), line\n"
    "            numbers above 63999 or out of order (shown as stored, refused by\n"
    "            --from-text), the load address (give --load) and what follows\n"
    "            the end of the program (noted on standard error).\n"
    "            Examples: oxconv --to-text GAME.OVX game.txt\n"
    "                      oxconv --from-text game.txt GAME.OVX\n"
    "                      oxconv --from-text game.txt game.prg --raw --load 0x1001\n"
    "\n";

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
// ------------------------------------------- every entry of an image ---
// `oxconv --all-entries IMAGE [DIRECTORY] [--force]`: one line per entry,
// the C64 directory line, two spaces, then what became of it.
namespace oxconv::text {

constexpr std::string_view kAllEntriesOption = "--all-entries";
constexpr std::string_view kForceOption = "--force";
constexpr std::string_view kAllEntriesUsage = "usage: oxconv --all-entries IMAGE [DIRECTORY] [--force]";
constexpr std::string_view kNotAnImage = "Not a tape, disk or PC64 image";
constexpr std::string_view kContainerExtension = ".OVX";

constexpr std::string_view kResultGap = "  ";
constexpr std::string_view kUnchanged = " unchanged";
constexpr std::string_view kNotWritten = "not written: ";
constexpr std::string_view kExistsAndDiffers = " exists and differs (--force replaces it)";
constexpr std::string_view kScratched = "scratched, skipped";
constexpr std::string_view kPartition = "a partition, not a file, skipped";
constexpr std::string_view kNotAFilePrefix = "tape entry type ";
constexpr std::string_view kNotAFileSuffix = " is not a file, skipped";
constexpr std::string_view kChainLoops = "the sector chain loops back to track ";
constexpr std::string_view kChainOutside = "the sector chain leads past the disk, to track ";
constexpr std::string_view kChainMissing = "the image ends before track ";
constexpr std::string_view kSectorWord = " sector ";
constexpr std::string_view kDataPastEndPrefix = "its data offset ";
constexpr std::string_view kDataPastEndSuffix = " lies past the end of the tape";
constexpr std::string_view kTooShortPrefix = "the file holds ";
constexpr std::string_view kTooShortSuffix = " bytes, no load address";
constexpr std::string_view kHeaderCut = "the PC64 header is cut short";

constexpr std::string_view kNoteRecordLength = ", record length ";
constexpr std::string_view kNoteUnclosed = ", unclosed file";
constexpr std::string_view kNoteTypePrefix = ", type byte $";
constexpr std::string_view kNoteTypeSuffix = " is not a file type: PRG";
constexpr std::string_view kNoteEndPrefix = ", end address $";
constexpr std::string_view kNoteEndMiddle = " mended to $";

constexpr std::string_view kFreeSlotsSuffix = " free directory slots skipped";
constexpr std::string_view kFreeSlotSuffix = " free directory slot skipped";
// The directory's damage: the words every program of the suite uses.
constexpr std::string_view kDirectoryHeaderMissing = image::words::kDirectoryHeaderMissing;
constexpr std::string_view kDirectoryLoops = image::words::kDirectoryLoops;
constexpr std::string_view kDirectoryOutside = image::words::kDirectoryOutside;
constexpr std::string_view kDirectoryMissing = image::words::kDirectoryMissing;
constexpr std::string_view kDirectoryStopped = image::words::kDirectoryStopped;

// The note on standard error when the default conversion is not what the file holds.
constexpr std::string_view kNotePrefix = "oxconv: note: ";
constexpr std::string_view kNoteTapeOffset = "the tape's directory puts the first file's data at offset ";
constexpr std::string_view kNoteTapeOffsetRead = ", read from 1024";
constexpr std::string_view kNoteTapeEndOld =
    "the tape's end address $C3C6 is the mark of old tools, not the file's end";
constexpr std::string_view kNoteTapeEndPast = "the tape's end address reaches past the end of the image";
constexpr std::string_view kNoteTapeFilesPrefix = "the tape holds ";
constexpr std::string_view kNoteTapeFilesSuffix = " files, only the first is converted";
constexpr std::string_view kNoteIsTape = "the file is a tape image, converted as a PC-DOS file";
constexpr std::string_view kNoteIsDisk = "the file is a disk image, converted as a PC-DOS file";
constexpr std::string_view kNoteIsPc64 = "the file is a PC64 file, converted whole with its header";
constexpr std::string_view kNoteSeparator = "; ";
constexpr std::string_view kNoteAdvice = " (oxconv --all-entries extracts every file as it is)";
// A container whose header states more data than the file holds.
constexpr std::string_view kNoteLengthPrefix = "the container's header states ";
constexpr std::string_view kNoteLengthMiddle = " data bytes, the file holds ";
constexpr std::string_view kNoteLengthSuffix = "; the missing bytes are written as $00";

// --help: the "/?" screen, these lines, the Linux notes, then the manual page.
constexpr std::array<std::string_view, 6> kLongOptionLines = {
    "Long options:",
    "   --all-entries IMAGE [DIRECTORY] [--force]",
    "            every file of a T64, D64, D71, D81 or PC64 image (P00, S00, U00,",
    "            R00) into its own container in DIRECTORY; an existing different",
    "            file is kept unless --force is given.",
    "",
};
constexpr std::string_view kManualPage = "See the manual page oxconv(1) for more.";

}  // namespace oxconv::text
