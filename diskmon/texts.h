/*
 * Holds the program's wording as compile-time string views over literals, which last for the whole
 * run, so a caller may keep a view without copying it. Some constants are whole messages; others
 * are fragments that a caller joins with a name, a number or a position, and their blanks, colons
 * and brackets are part of the joint. Others are the literal words of the command line. Being
 * constexpr at namespace scope, they have internal linkage, so several source files can include
 * the header. Option names and image kinds are also spelled out inside longer texts, which must be
 * changed together with them.
 */
#pragma once
// Every text the disk monitor shows.
#include <string_view>

namespace diskmon::text {

constexpr std::string_view kTitle = "TAMBOR Disk Monitor V1.00";
constexpr std::string_view kBanner1 = "ORVEX C64 file manager";
constexpr std::string_view kBanner2 = "for Linux terminals";
constexpr std::string_view kCurrentDirectory = "Current Directory";
constexpr std::string_view kMenuNormal = "Norm (D)elete (R)ename (F)ileType (T)ag (U)ntag (E)xport listing DOS-(N)ame";
// The run of blanks pads the row so that ESC-Quit starts in the same column as in
// kMenuImageControl; a longer or shorter command word needs the padding adjusted.
constexpr std::string_view kMenuControl =
    "Ctrl (D)elete tagged (T)ag all (U)ntag all                            ESC-Quit";

constexpr std::string_view kIllegalWindow = "ERROR #02: Illegal Window size";
// loadTokenTables both writes this on the screen and carries it in the dos::ProgramExit it throws.
// An entry such as "41 2 X" in the token section leads here, because code 0x41 already holds a
// plain character; so does a second "41 1 A" in the character section.
constexpr std::string_view kTokenConflict = "Token conflict!";
constexpr std::string_view kEscaped = "///ESCAPE";

constexpr std::string_view kRenameTitle = "Rename";
constexpr std::string_view kRenameLabel = "New name:";
constexpr std::string_view kFileTypeTitle = "FileType";
constexpr std::string_view kFileTypeLabel = "File Type:";
constexpr std::string_view kDosNameTitle = "DOS FileName";
constexpr std::string_view kDosNameLabel = "DOS File Name:";
// The three pieces join to "< Ok >"; the inner blanks belong to the first two.
constexpr std::string_view kOkLeft = "< ";
constexpr std::string_view kOk = "Ok ";
constexpr std::string_view kOkRight = ">";

// A command's file changed by another program since the scan.
constexpr std::string_view kChangedOne = "Changed by another program: ";
// The count goes in front, hence the leading blank; kChangedOne takes its file name behind it
// instead.
constexpr std::string_view kChangedMany = " files were changed by another program";

constexpr std::string_view kExportTitle = "Export Listing";
constexpr std::string_view kExportLabel = "Listing Name:";
constexpr std::string_view kProgressTitle = "Exporting Listing";
constexpr std::string_view kProgressLabel = "Line Number:";

// Adjacent literals join into one string, so each line needs its own \n. The option names, the
// .BAS default and the list of image kinds are typed out here, not taken from the constants below.
constexpr std::string_view kHelp =
    "Usage: diskmon [DIRECTORY]\n"
    "A full-screen manager for a directory of C64 (OVX) files.\n"
    "Starts in DIRECTORY (a host path such as ~/c64, on the drive that holds it),\n"
    "else in \\C64 of drive C: ($HOME/C64) when it exists, else in the root of C:.\n"
    "Keys are shown on the screen; ESC quits. Enter opens a D64, D71, D81 or T64\n"
    "image; inside one, D and Ctrl-D scratch files, R renames, F steps the type\n"
    "(DEL, SEQ, PRG, USR), each rewriting the image whole, and C copies files out\n"
    "into containers beside it. In a directory, C puts the tagged containers into\n"
    "an image there (new or existing) whose name you type. An emulator that has\n"
    "the image attached keeps the old file: detach it first.\n"
    "V views a BASIC program as its listing, any other file as a hex dump.\n"
    "DOS names such as LONGGA~1.OVX hold for one run only: once files were\n"
    "deleted or created, a later run may give them to other files. Scripts\n"
    "should use host names.\n"
    "\n"
    "Options:\n"
    "  --export CONTAINER [LISTING] [--force]\n"
    "      Writes the BASIC listing of CONTAINER as the E command does, to LISTING\n"
    "      (default: CONTAINER's name with the extension .BAS; - for standard\n"
    "      output), whole or not at all, and ends. The default name never\n"
    "      replaces a file already there (in any case, or a link) unless --force.\n"
    "  --help, -h    show this help\n"
    "  --version     show the version\n"
    "  --            ends the options: the word after it is the DIRECTORY\n"
    "Usage errors (an unknown option, two directories) end with exit status 2.\n"
    "\n"
    "Example: diskmon --export GAME.OVX GAME.BAS\n"
    "\n"
    "See the manual page diskmon(1) for more.\n";
// The name in reports, the command line's options and its usage line.
constexpr std::string_view kProgramName = "diskmon";
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kShortHelpOption = "-h";
constexpr std::string_view kVersionOption = "--version";
constexpr std::string_view kUsage = "usage: diskmon [DIRECTORY]  or  diskmon --export CONTAINER [LISTING] [--force]";
// Images: the list inside one, its messages and the entry details.
constexpr std::string_view kMenuImage = "Image (D)elete (R)ename (F)ileType (T)ag (U)ntag (C)opy out (V)iew (E)xport";
constexpr std::string_view kMenuImageControl =
    "Ctrl (D)elete tagged (T)ag all (U)ntag all  (N) details  .. leaves    ESC-Quit";
// Follows the number directly: 664 gives "664 BLOCKS FREE."
constexpr std::string_view kBlocksFree = " BLOCKS FREE.";
constexpr std::string_view kNoteGoesOn = "...";
constexpr std::string_view kNoticeTitle = "Note";
// Promises an untouched image, so it is true only when the refusal comes before the first write.
constexpr std::string_view kReadOnly = "The image is read-only: nothing was changed.";
constexpr std::string_view kOpenImage = "An image is not deleted here: Enter opens it.";
constexpr std::string_view kUnreadableImage = "The image cannot be read.";
constexpr std::string_view kLockedEntry = "The file is locked: it was not scratched.";
constexpr std::string_view kLockedKept = "Locked files kept: ";
constexpr std::string_view kNameTaken = "The name is already on the image: nothing was changed.";
// A REL file's data is reached through side sectors and a record length, which the other types
// lack; the F command's cycle in kHelp leaves REL out for its part.
constexpr std::string_view kRelKeepsType = "A REL file keeps its type: nothing was changed.";
constexpr std::string_view kNotWritableImage = "The image's form is not one that is written.";
// The BAM is the disk's map of free blocks. If it marks a file's block as free, a new file could
// be written over that block.
constexpr std::string_view kBamDisagrees = "The image's BAM disagrees with its files: ";
constexpr std::string_view kNothingChanged = "Nothing was changed.";
constexpr std::string_view kIntoImageTitle = "Copy into Image";
constexpr std::string_view kIntoImageLabel = "Image Name:";
// Names the same four kinds that imageFormat returns.
constexpr std::string_view kNoImageKind = "The image's name needs the extension .D64, .D71, .D81 or .T64.";
// One refused file is enough to keep the whole image from being written. The reasons that follow
// begin with a colon so that they attach to a file's name, as in "SCORES: the image is full".
constexpr std::string_view kRefusedCount = " file(s) refused: the image was not written.";
constexpr std::string_view kRelRefused = ": a REL file needs side sectors";
constexpr std::string_view kTypeRefused = ": not a file type an image holds";
constexpr std::string_view kNameOnImage = ": the name is already on the image";
constexpr std::string_view kDiskFull = ": the image is full";
constexpr std::string_view kDirectoryFull = ": the image's directory is full";
// C64 addresses have 16 bits: a file loading at $C000 with $5000 bytes of data would end at
// $11000, which a tape entry's end address cannot hold.
constexpr std::string_view kTapeTooLarge = ": past $FFFF on a tape";
// The load address is the first two bytes, so a shorter file has none.
constexpr std::string_view kTooShortFile = ": no load address";
constexpr std::string_view kUnreadableFile = ": cannot be read";
constexpr std::string_view kWrittenInto = " file(s) written into ";
constexpr std::string_view kTrackWord = "track ";
constexpr std::string_view kSectorWord = ", sector ";
constexpr std::string_view kDetailsTitle = "Entry";
constexpr std::string_view kFirstSector = "First track and sector: ";
constexpr std::string_view kDataOffset = "Data offset in the tape: ";
constexpr std::string_view kBlocks = "Blocks: ";
// The $ announces hex digits: 2049 is shown as $0801.
constexpr std::string_view kLoadAddress = "Load address: $";
constexpr std::string_view kNoLoadAddress = "Load address: none";
constexpr std::string_view kClosed = "Closed: ";
// Bit 0x40 of FileEntry::flags, with 0x80 for closed: flags 0xC2 mean locked, closed and type code
// 2.
constexpr std::string_view kLocked = "Locked: ";
constexpr std::string_view kRecordLength = "Record length: ";
constexpr std::string_view kYes = "yes";
constexpr std::string_view kNo = "no";
constexpr std::string_view kCopyTitle = "Copy out";
constexpr std::string_view kReplacePrefix = "Replace ";
constexpr std::string_view kReplaceSuffix = "? (Y/N)";
constexpr std::string_view kCopied = "Written: ";
constexpr std::string_view kUnchangedCount = "Unchanged: ";
constexpr std::string_view kKeptCount = "Kept: ";
// entryContainer returns "" for a file that cannot be read whole, so there is no container to
// write for it.
constexpr std::string_view kNotWrittenCount = "Not written (damaged): ";
// The viewer.
constexpr std::string_view kViewLoad = "  load $";
constexpr std::string_view kViewBytes = " bytes";
constexpr std::string_view kViewBasic = "  BASIC listing";
// The first row under the heading, for an image's file that cannot be read whole.
constexpr std::string_view kViewDamaged = "Damaged: ";
// Completed by a track, kChainSector and a sector: "the sector chain loops back to track 17 sector
// 4". A chain that loops has no last sector, so following it without noticing would never end.
constexpr std::string_view kChainLoops = "the sector chain loops back to track ";
constexpr std::string_view kChainOutside = "the sector chain leads past the disk, to track ";
// Unlike kChainOutside, the position exists on such a disk, but the image file is too short to
// contain it.
constexpr std::string_view kChainMissing = "the image ends before track ";
constexpr std::string_view kChainSector = " sector ";
constexpr std::string_view kDataPastEnd = "its data lie past the end of the tape";
constexpr std::string_view kMenuViewer = "Up/Down PgUp/PgDn Home/End move   ESC back to the list";

// The command-line export.
constexpr std::string_view kExportOption = "--export";
// Replaces the container's extension in the default name: GAME.OVX gives GAME.BAS.
constexpr std::string_view kListingExtension = ".BAS";
constexpr std::string_view kStandardOutputName = "-";
constexpr std::string_view kNotAContainer = "Not an OVX container";
// The export never writes a listing in the place of a container.
constexpr std::string_view kListingOverContainer = "A container is not replaced by a listing";
constexpr std::string_view kExportUsage = "usage: diskmon --export CONTAINER [LISTING] [--force]";
// The listing name made up from the container's never replaces a file there
// (in any case of its name, or a link) unless --force.
constexpr std::string_view kForceOption = "--force";
constexpr std::string_view kForceOnlyWithExport = "option --force goes only with --export";
constexpr std::string_view kNotWritten = "Not written: ";
constexpr std::string_view kListingDiffers = " exists and differs (--force replaces it)";
// Follows kNotWritten and the name, like kListingDiffers, but for a case where --force does not
// help.
constexpr std::string_view kListingInTheWay = " is in the way (kept, also with --force)";

// --version: the title, then the suite and its version number.
constexpr std::string_view kVersionSuite = " (ORVEX ";
// Closes the bracket that kVersionSuite opens, after the version number.
constexpr std::string_view kVersionEnd = ")\n";

}  // namespace diskmon::text
