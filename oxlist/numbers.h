#pragma once
// Number texts of the listing columns.
#include <cstdint>
#include <string>
#include <string_view>

namespace oxlist {

// The digits with no grouping, "-" in front of a negative number and one
// space in front of any other (7 gives " 7", -7 gives "-7").
std::string signedDecimal(std::int64_t number);

// The signed decimal text less its leading space: "7" for 7, "-7" for -7.
std::string decimalDigits(std::int64_t number);

// Spaces in front up to `width`; a longer text keeps its last `width` characters.
std::string rightAligned(std::string_view text, std::size_t width);

// As rightAligned, but a longer text loses only its leading spaces, never a
// digit: totals are shown whole however large they grow.
std::string rightAlignedWhole(std::string_view text, std::size_t width);

// Spaces after the text up to `width`; a longer text keeps its first `width` characters.
std::string leftAligned(std::string_view text, std::size_t width);

}  // namespace oxlist
