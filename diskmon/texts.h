#pragma once
// Every text the disk monitor shows.
#include <string_view>

namespace diskmon::text {

constexpr std::string_view kTitle = "TAMBOR Disk Monitor V1.00";
constexpr std::string_view kBanner1 = "ORVEX C64 file manager";
constexpr std::string_view kBanner2 = "for Linux terminals";
constexpr std::string_view kCurrentDirectory = "Current Directory";
constexpr std::string_view kMenuNormal =
    "Norm (D)elete (R)ename (F)ileType (T)ag (U)ntag (E)xport listing DOS-(N)ame";
constexpr std::string_view kMenuControl =
    "Ctrl (D)elete tagged (T)ag all (U)ntag all                            ESC-Quit";

constexpr std::string_view kIllegalWindow = "ERROR #02: Illegal Window size";
constexpr std::string_view kTokenConflict = "Token conflict!";
constexpr std::string_view kEscaped = "///ESCAPE";

constexpr std::string_view kRenameTitle = "Rename";
constexpr std::string_view kRenameLabel = "New name:";
constexpr std::string_view kFileTypeTitle = "FileType";
constexpr std::string_view kFileTypeLabel = "File Type:";
constexpr std::string_view kDosNameTitle = "DOS FileName";
constexpr std::string_view kDosNameLabel = "DOS File Name:";
constexpr std::string_view kOkLeft = "< ";
constexpr std::string_view kOk = "Ok ";
constexpr std::string_view kOkRight = ">";

constexpr std::string_view kExportTitle = "Export Listing";
constexpr std::string_view kExportLabel = "Listing Name:";
constexpr std::string_view kProgressTitle = "Exporting Listing";
constexpr std::string_view kProgressLabel = "Line Number:";

constexpr std::string_view kHelp =
    "Usage: diskmon\n"
    "A full-screen manager for a directory of C64 (OVX) files.\n"
    "Starts in \\C64 of drive C: ($HOME/C64) when it exists, else in the root of C:.\n"
    "Keys are shown on the screen; ESC quits.\n"
    "DOS names such as LONGGA~1.OVX hold for one run only: once files were deleted\n"
    "or created, a later run may give them to other files. Scripts should use host names.\n";
// --version: the title, then the suite and its version number.
constexpr std::string_view kVersionSuite = " (ORVEX ";
constexpr std::string_view kVersionEnd = ")\n";

}  // namespace diskmon::text
