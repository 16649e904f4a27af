#pragma once
// Reading an image file whole through the DOS services, for the programs that
// hand it to the readers of common/image.h.
#include <string>
#include <string_view>

namespace image {

// The largest image read; real ones (a D81 with error bytes, long tapes) are
// far smaller.
constexpr long long kLargestImage = 64ll << 20;
constexpr std::string_view kImageTooLarge = "Image too large";

// The whole file. A missing or unreadable file ends the program with the
// failure report; one larger than kLargestImage with kImageTooLarge.
std::string loadImage(std::string_view dosName);

// The extension of the name's last component, without the dot ("" for none).
std::string extensionOf(std::string_view dosName);

// A command-line argument as a DOS path, as dos::commandTail turns it (a host
// path becomes its DOS path), without the quotes commandTail puts around a
// name with a space.
std::string dosPathOfArgument(char* programName, char* argument);

}  // namespace image
