#pragma once
// The words for damage an image reader found, shared by the programs that
// report it, so that each names the same damage the same way.
#include <string>
#include <string_view>

#include "common/image.h"

namespace image::words {

constexpr std::string_view kSectorWord = " sector ";
constexpr std::string_view kDirectoryHeaderMissing = "the image ends before the directory header";
constexpr std::string_view kDirectoryLoops = "the directory loops back to track ";
constexpr std::string_view kDirectoryOutside = "the directory leads past the disk, to track ";
constexpr std::string_view kDirectoryMissing = "the image ends before directory track ";
constexpr std::string_view kDirectoryStopped = "; files listed after it are not reached";

// The line naming a listing's directory damage; "" when there is none.
std::string directoryProblemText(const Listing& listing);

}  // namespace image::words
