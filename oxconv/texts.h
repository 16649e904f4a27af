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
constexpr std::array<std::string_view, 11> kLinuxHelpLines = {
    "On Linux:",
    "   Quote a DOS pattern ('*.PRG'): the shell would turn it into file names,",
    "   and the second name would be overwritten. More than two are refused.",
    "   A name with spaces goes in quotes: oxconv game.prg game.ovx \"/N:MY GAME\"",
    "   Drives: C: is $HOME, Z: is /; ORVEX_DRIVES=D=/media/usb adds more.",
    "   Aliases such as LONGGA~1.OVX hold for one run only; after files were",
    "   deleted or created, a later run may differ: scripts use host names.",
    "   --help, -h  this screen;  --version  the version.",
    "   --  ends the options: in oxconv -- -odd.prg odd.ovx, -odd.prg is a name.",
    "   Usage errors (an unknown option, a name missing or too many): status 2.",
    "",
};

// "Converting <source> to raw binary file."
constexpr std::string_view kConvertingPrefix = "Converting ";
// Follows the source name directly, hence the blank at the start.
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
// kindName in source.cpp returns this for every code outside kKindNames. A fourth name in that
// table would change what is shown for a program that loads at 0x0801.
constexpr std::string_view kUnknownKind = "Unknown";

// Switch words, as they stand in the upper-case command text.
constexpr std::string_view kHelpSwitch = "/?";
// Also the beginning of kNameSwitch, so a search for this text finds "/N:" as well; the longer
// switch has to be told apart before this one is acted on.
constexpr std::string_view kPromptSwitch = "/N";
constexpr std::string_view kNameSwitch = "/N:";

// The options every form knows.
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kShortHelpOption = "-h";
constexpr std::string_view kVersionOption = "--version";
// "option --force goes only with --all-entries": a form's option without its form.
constexpr std::string_view kOptionWord = "option ";
constexpr std::string_view kGoesOnlyWith = " goes only with ";

// The name the program goes by in failure reports and in --version.
constexpr std::string_view kProgramName = "oxconv";
// Ends in a blank because main.cpp appends the version number and a line end.
constexpr std::string_view kVersionPrefix = "oxconv (ORVEX) ";

}  // namespace oxconv::text

// ------------------------------------------ BASIC programs as text ---
namespace oxconv::text::basic {

// main.cpp looks for a BASIC text request before it looks for --all-entries, so this mode wins
// when both are asked for.
constexpr std::string_view kToText = "--to-text";
constexpr std::string_view kFromText = "--from-text";
// Selects between the two forms described in petscii_names.h: names in braces, or Unicode
// characters for the graphics.
constexpr std::string_view kUnicode = "--unicode";
constexpr std::string_view kLoad = "--load";
constexpr std::string_view kRaw = "--raw";
// Stands for standard input in place of TEXT and for standard output in place of PROGRAM, as the
// help text describes for --from-text.
constexpr std::string_view kStandardStream = "-";
// The enclosing namespace has a constant of the same name and value. Inside basic this one hides
// it, so a new extension has to be entered in both.
constexpr std::string_view kContainerExtension = ".OVX";
constexpr std::string_view kRawExtension = ".PRG";

// In the long options of --help, after those of the other long options.
constexpr std::string_view kOptions =
    "   --to-text PROGRAM [TEXT] [--unicode]\n"
    "            the C64 BASIC V2 program PROGRAM (an OVX file, or a raw program\n"
    "            file with its load address; - for standard input) as UTF-8 text\n"
    "            to TEXT or standard output: one line per program line, keywords\n"
    "            in lower case, {mnemonics} for control codes and graphics ({clr},\n"
    "            {rvs on}, {red}, {CBM-A}, {SHIFT-A}, {pi}; {$xx} for any byte).\n"
    "            --unicode writes the graphics as Unicode (Symbols for Legacy\n"
    "            Computing). A link that does not point at the next line, or a\n"
    "            program that ends too early or runs past $FFFF, is reported on\n"
    "            standard error with exit status 1; a file that looks like no\n"
    "            BASIC program (machine code, a SEQ, USR or REL container, an\n"
    "            image) gets a note saying so.\n"
    "   --from-text TEXT [PROGRAM] [--load ADDRESS] [--raw] [--force]\n"
    "            [/N[:name]]\n"
    "            TEXT (- for standard input) tokenised as the C64's editor does\n"
    "            (either case; ? for print; abbreviations such as p{SHIFT-O}), as\n"
    "            an OVX file named after TEXT with .OVX, or PROGRAM (- for\n"
    "            standard output); --raw writes a raw program file (.PRG). The\n"
    "            name made from TEXT never replaces a file already there (one\n"
    "            whose name differs only in case, a link) unless --force; a\n"
    "            PROGRAM named is replaced. --load\n"
    "            sets the address the links start from (0x0801, $0801 or 2049;\n"
    "            default 0x0801). /N:name or /N (a prompt) names the container, as\n"
    "            in the conversion. Line numbers 0 to 63999, ascending, read as the\n"
    "            C64 reads them: blanks inside are skipped (1 0 is line 10, noted).\n"
    "            Shifted characters outside quotes are dropped as on the C64\n"
    "            (noted). A line that cannot be stored, or a program that could\n"
    "            not be listed again (past $FFFF, or a --load so low that a link's\n"
    "            high byte is 0), is reported with its number and nothing is\n"
    "            written. {$xx} stores the byte xx as it is.\n"
    "            Round trip: --from-text of --to-text gives back every program the\n"
    "            C64's editor can produce, byte for byte, with the same --load.\n"
    "            Lines it cannot produce are written so that they come back too:\n"
    "            hand-made token streams with {$xx} for each byte outside quotes\n"
    "            and REM text, a body starting with a digit or a blank with {$xx}\n"
    "            for that byte (typed, it would join the number or be skipped),\n"
    "            an empty line as its number alone (\"50\": typed into a C64, that\n"
    "            deletes line 50; --from-text keeps an empty line). Never kept:\n"
    "            stored links (computed afresh), line numbers above 63999 or out\n"
    "            of order (shown as stored, refused by --from-text), the load\n"
    "            address (give --load) and what follows the end of the program\n"
    "            (noted on standard error).\n"
    "            Examples: oxconv --to-text GAME.OVX game.txt\n"
    "                      oxconv --from-text game.txt GAME.OVX\n"
    "                      oxconv --from-text game.txt game.prg --raw --load 0x1001\n"
    "\n";

constexpr std::string_view kUsage =
    "usage: oxconv --to-text PROGRAM [TEXT] [--unicode] | --from-text TEXT [PROGRAM] [--load ADDRESS] [--raw] "
    "[--force] [/N[:name]]";
constexpr std::string_view kBadAddress = "Load address must be 0 to 65535 (0x0801, $0801 or 2049)";
constexpr std::string_view kNeedsProgramName = "A program name is needed when the text comes from standard input";
constexpr std::string_view kTextTooLarge = "Text too large for a C64 BASIC program";
// Switch words in the long forms: "/?" shows the help screen, "/N" and
// "/N:name" name the container --from-text makes, as in the conversion.
constexpr std::string_view kUnknownSwitch =
    "Unknown switch for --to-text or --from-text (they take /?, /N and /N:name): ";
constexpr std::string_view kNameNeedsContainer =
    "/N and /N: name the container that --from-text makes: not with --to-text or --raw";
constexpr std::string_view kPromptNeedsConsole =
    "/N asks for the name on standard input and output: not with a text from standard input (-) or a program "
    "to standard output (-)";

// Reports of the program walk: "<program>: line 20: <problem>".
constexpr std::string_view kLinePrefix = "line ";
constexpr std::string_view kBadLink = "its link does not point at the next line";
constexpr std::string_view kLineWithoutEnd = "the data end before the line's zero byte";
constexpr std::string_view kProgramWithoutEnd = "the data end before the end of the program";
constexpr std::string_view kNoLines = "the data end before the first line";
constexpr std::string_view kLinePastTop = "the line runs on past address $FFFF";
constexpr std::string_view kProgramPastTop = "the program runs on past address $FFFF before its end";
constexpr std::string_view kNoLinesBelowTop = "the program runs on past address $FFFF before its first line";
constexpr std::string_view kBytesAfterEnd = " bytes after the end of the program are not part of the text";
constexpr std::string_view kByteAfterEnd = " byte after the end of the program is not part of the text";
// "(<n> of them past address $FFFF)", after kBytesAfterEnd.
constexpr std::string_view kPastTopPrefix = " (";
constexpr std::string_view kPastTopSuffix = " of them past address $FFFF)";

// What a file given to --to-text looks like when it is no BASIC program:
// one note, "<program>: <what>".
constexpr std::string_view kContainerTypePrefix = "the container holds a ";
constexpr std::string_view kContainerTypeSuffix = " file, not a BASIC program";
constexpr std::string_view kContainerTypeCode = "type $";
constexpr std::string_view kLooksLikeTape =
    "the file is a tape image, not a BASIC program (oxconv --all-entries takes its files out)";
constexpr std::string_view kLooksLikeDisk =
    "the file is a disk image, not a BASIC program (oxconv --all-entries takes its files out)";
constexpr std::string_view kLooksLikePc64 =
    "the file is a PC64 file, read as a program from its header on (oxconv --all-entries takes its program out)";
constexpr std::string_view kMachineCodePrefix = "the load address $";
constexpr std::string_view kMachineCodeSuffix =
    " is no BASIC start and the data do not read as BASIC lines: this looks like machine code, not a BASIC program";

// Reports of the tokeniser: "<text>:12: line 120: <problem>".
constexpr std::string_view kNoLineNumber = "no line number at ";
// "line number <as typed> is above 63999"
constexpr std::string_view kLineNumberPrefix = "line number ";
constexpr std::string_view kLineNumberTooHigh = " is above 63999";
constexpr std::string_view kNotAscending = "line number not above the line before, ";
constexpr std::string_view kUnknownMnemonic = "unknown mnemonic ";
constexpr std::string_view kNoPetsciiForm = "character with no PETSCII form: ";
constexpr std::string_view kZeroByte = "a line cannot hold a zero byte: ";
constexpr std::string_view kInvalidUtf8 = "text that is not UTF-8";
constexpr std::string_view kPastEndOfMemory = "the program would run past address $FFFF";
constexpr std::string_view kEndPastEndOfMemory = "the program's end link would lie past address $FFFF";
// "its link would be $0006: ..."
constexpr std::string_view kLinkEndsPrefix = "its link would be ";
constexpr std::string_view kLinkEndsSuffix =
    ": a link below $0100 marks the end of a program, so nothing would be listed from there (give a higher --load)";
constexpr std::string_view kLongLine = " bytes, longer than the C64's editor can enter";
constexpr std::string_view kKept = " (kept)";
// Notes on lines read as the C64's editor reads them.
constexpr std::string_view kJoinedPrefix = "blanks inside the number \"";
constexpr std::string_view kJoinedSuffix =
    "\" skipped, as the C64's editor skips them (texts of older oxconv versions wrote bodies starting with a "
    "digit so)";
constexpr std::string_view kDroppedSuffix = " outside quotes dropped, as the C64's editor drops it";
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
// "/N" and "/N:name" beside --all-entries or --to-image: never a file name.
constexpr std::string_view kSwitchInImageForm =
    "/N and /N: name the container of a conversion: not with --all-entries or --to-image: ";
constexpr std::string_view kContainerExtension = ".OVX";

constexpr std::string_view kResultGap = "  ";
constexpr std::string_view kUnchanged = " unchanged";
constexpr std::string_view kNotWritten = "not written: ";
constexpr std::string_view kExistsAndDiffers = " exists and differs (--force replaces it)";
// What else may stand at a made-up name: "not written: SMALL.OVX exists as small.ovx and differs ...".
constexpr std::string_view kTwinPrefix = " exists as ";
constexpr std::string_view kTwinSuffix = " and differs (--force replaces it)";
// "... exists in 2 spellings that differ in case (--force replaces SMALL.OVX)".
constexpr std::string_view kSpellingsPrefix = " exists in ";
constexpr std::string_view kSpellingsMiddle = " spellings that differ in case (--force replaces ";
constexpr std::string_view kSpellingsSuffix = ")";
constexpr std::string_view kIsSymlink = " is a symbolic link (--force replaces the link, not what it points to)";
constexpr std::string_view kIsDirectory = " is a directory (kept, also with --force)";
constexpr std::string_view kIsFifo = " is a fifo (kept, also with --force)";
constexpr std::string_view kIsSocket = " is a socket (kept, also with --force)";
constexpr std::string_view kIsDevice = " is a device (kept, also with --force)";
// On standard error: "oxconv: Not written: C:\OUT\SMALL.OVX exists and differs ...".
constexpr std::string_view kNotWrittenReport = "Not written: ";
// On standard error after the lines, for entries the image itself keeps from being written.
constexpr std::string_view kDamagedEntrySuffix = " damaged entry not written";
constexpr std::string_view kDamagedEntriesSuffix = " damaged entries not written";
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
// A file a container cannot hold: "the file holds no bytes" / "1 byte", then the suffix.
constexpr std::string_view kTooShortPrefix = "the file holds ";
constexpr std::string_view kTooShortNothing = "no bytes";
constexpr std::string_view kTooShortOne = "1 byte";
constexpr std::string_view kTooShortSuffix = ", no load address, skipped";
constexpr std::string_view kHeaderCut = "the PC64 header is cut short";

constexpr std::string_view kNoteRecordLength = ", record length ";
constexpr std::string_view kNoteUnclosed = ", unclosed file";
constexpr std::string_view kNoteTypePrefix = ", type byte $";
constexpr std::string_view kNoteTypeSuffix = " is not a file type: PRG";
constexpr std::string_view kNoteEndPrefix = ", end address $";
constexpr std::string_view kNoteEndMiddle = " mended to $";
constexpr std::string_view kNoteLetterPrefix = ", the extension letter ";
constexpr std::string_view kNoteLetterSuffix = " gives no file type: PRG";
constexpr std::string_view kNoteNoLetter = ", no extension letter gives the type: PRG";
constexpr std::string_view kNoteOverlapPrefix = ", its data overlap those of entry ";

// A tape header that claims more slots than lie before the first file's data.
constexpr std::string_view kSlotsClaimedPrefix = "the header claims ";
constexpr std::string_view kSlotsClaimedMiddle = " directory slots, room for ";
constexpr std::string_view kSlotClaimedMiddle = " directory slot, room for ";
constexpr std::string_view kSlotsClaimedSuffix = " before the data";
// A tape whose entries share data so often that writing them all would make
// far more than the image holds.
constexpr std::string_view kBlowUpPrefix = "the tape's entries ask for ";
constexpr std::string_view kBlowUpMiddle = " bytes, more than 64 times the image's ";
constexpr std::string_view kBlowUpSuffix = " bytes; nothing written";

constexpr std::string_view kFreeSlotsSuffix = " free directory slots skipped";
constexpr std::string_view kFreeSlotSuffix = " free directory slot skipped";
// The directory's damage: the words every program of the suite uses.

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
constexpr std::array<std::string_view, 16> kLongOptionLines = {
    "Long options:",
    "   --all-entries IMAGE [DIRECTORY] [--force]",
    "            every file of a T64, D64, D71, D81 or PC64 image (P00, S00, U00,",
    "            R00) into its own container in DIRECTORY (made when missing);",
    "            whatever else is at a container's name, in any case (a different",
    "            file, a link, a directory, a fifo), is kept and reported, and the",
    "            other files are still written. --force replaces a different file",
    "            or the link itself, never what it points to.",
    "   --to-image IMAGE FILE... [--new] [--name \"DISK NAME,ID\"] [--force]",
    "            containers (and raw program files, as PRG files named after",
    "            the file) into a D64, D71, D81 or T64 image; --new, or a missing",
    "            IMAGE, formats a new one (kind from IMAGE's extension). A name",
    "            on the image already is refused unless --force replaces it.",
    "            REL and other types are refused; the image changes only when",
    "            every file goes in.",
    "",
};
// The last line of --help, after the Linux notes; the "/?" texts in kHelpLines do not include it.
constexpr std::string_view kManualPage = "See the manual page oxconv(1) for more.";

}  // namespace oxconv::text
// ---------------------------------------------- files into an image ---
// `oxconv --to-image IMAGE CONTAINER... [--new] [--name "DISK NAME,ID"] [--force]`:
// one line per file added (the C64 directory line, two spaces, what
// happened); each refusal one line on standard error, and then the image is
// left as it was.
namespace oxconv::text::to_image {

constexpr std::string_view kOption = "--to-image";
constexpr std::string_view kNewOption = "--new";
constexpr std::string_view kNameOption = "--name";
constexpr std::string_view kForceOption = "--force";
constexpr std::string_view kUsage =
    "usage: oxconv --to-image IMAGE CONTAINER... [--new] [--name \"DISK NAME,ID\"] [--force]";
constexpr std::string_view kBadKind = "the image's name must end in .d64, .d71, .d81 or .t64";
constexpr std::string_view kBadName =
    "--name takes a disk name of up to 16 characters, a comma and an id of 1 or 2 characters";

constexpr std::string_view kAdded = "added";
constexpr std::string_view kReplaced = "replaced";
constexpr std::string_view kBlocksFreeSuffix = " blocks free.";
constexpr std::string_view kFilesOnTapeSuffix = " files on the tape.";
constexpr std::string_view kOneFileOnTape = "1 file on the tape.";

// "<image or file>: <reason>" on standard error.
constexpr std::string_view kReportPrefix = "oxconv: ";
constexpr std::string_view kReportGap = ": ";
constexpr std::string_view kExistsNeedsForce = "the image exists (--new with --force formats it anew)";
constexpr std::string_view kNotWritableImage =
    "not a D64 (35 or 40 tracks), D71, D81 or T64 image this program can write";
constexpr std::string_view kBamPrefix = "the BAM disagrees with the files: ";
constexpr std::string_view kBamDirectory = "the directory chain is broken at track ";
constexpr std::string_view kBamChain = "a file's chain is broken or shared at track ";
constexpr std::string_view kBamUsedButFree = "a sector in use is free in the BAM: track ";
constexpr std::string_view kBamAllocatedUnused = "an allocated sector belongs to no file: track ";
constexpr std::string_view kBamCount = "the free count is wrong on track ";
constexpr std::string_view kSectorWord = " sector ";
constexpr std::string_view kRelRefused = "a REL file needs side sectors: not written";
constexpr std::string_view kTypeRefusedPrefix = "file type $";
constexpr std::string_view kTypeRefusedSuffix = " is no DEL, SEQ, PRG or USR file: not written";
constexpr std::string_view kContainerCut = "the container's header is cut short: not written";
constexpr std::string_view kTooShort = "fewer than two bytes, no load address: not written";
constexpr std::string_view kNameExistsPrefix = "\"";
constexpr std::string_view kNameExistsSuffix = "\" is on the image already (--force replaces it)";
constexpr std::string_view kLockedSuffix = "\" is locked on the image: not replaced";
constexpr std::string_view kPartitionSuffix = "\" is a partition on the image: not replaced";
constexpr std::string_view kDiskFull = "does not fit: the disk is full";
constexpr std::string_view kDirectoryFull = "does not fit: the directory is full";
constexpr std::string_view kTapeTooLarge = "its data would run past address $FFFF on a tape";
constexpr std::string_view kUnchangedPrefix = "image not changed: ";
constexpr std::string_view kRefusalsSuffix = " refused";

}  // namespace oxconv::text::to_image
