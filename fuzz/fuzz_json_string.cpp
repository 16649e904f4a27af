// Host names and C64 names as JSON strings: any bytes give one string literal
// of valid UTF-8 without a raw control byte, closed by its only unescaped quote.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/require.h"
#include "oxlist/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string literal;
  oxlist::json::appendString(literal, bytes);
  require(literal.size() >= 2 && literal.front() == '"' && literal.back() == '"');
  require(oxlist::json::isValidUtf8(literal));
  bool escaped = false;
  for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
    const auto b = static_cast<unsigned char>(literal[i]);
    require(b >= 0x20);
    require(escaped || b != '"');
    escaped = !escaped && b == '\\';
  }
  require(!escaped);
  // Valid text is kept as it is; repaired text is valid.
  const std::string repaired = oxlist::json::repairedUtf8(bytes);
  require(oxlist::json::isValidUtf8(repaired));
  if (oxlist::json::isValidUtf8(bytes)) require(repaired == bytes);
  require(oxlist::json::hexBytes(bytes).size() == 2 * size);
  return 0;
}
