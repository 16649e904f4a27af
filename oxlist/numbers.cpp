/*
 * Turns whole numbers into text and fits text to a column width, padding with spaces or cutting.
 */
#include "oxlist/numbers.h"

namespace oxlist {

std::string signedDecimal(std::int64_t number) {
  // to_string brings the minus itself, so 7 and -7 both come out two characters wide.
  if (number < 0) return std::to_string(number);
  return " " + std::to_string(number);
}

std::string decimalDigits(std::int64_t number) { return std::to_string(number); }

std::string rightAligned(std::string_view text, std::size_t width) {
  if (text.size() >= width) return std::string(text.substr(text.size() - width));
  return std::string(width - text.size(), ' ') + std::string(text);
}

// With width 3, " 1234" gives "1234" here but "234" from rightAligned, so the result can be wider
// than its column.
std::string rightAlignedWhole(std::string_view text, std::size_t width) {
  if (text.size() <= width) return rightAligned(text, width);
  while (text.size() > width && !text.empty() && text.front() == ' ') text.remove_prefix(1);
  return std::string(text);
}

std::string leftAligned(std::string_view text, std::size_t width) {
  if (text.size() >= width) return std::string(text.substr(0, width));
  return std::string(text) + std::string(width - text.size(), ' ');
}

}  // namespace oxlist
