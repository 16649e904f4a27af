// Terminal bytes are outside input: whatever arrives, decoding takes at least
// one byte per step, never more than there are, and never reads past them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/line/console_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The whole buffer at once, as after the escape delay...
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const console::KeyDecoding d = console::decodeKey(rest, true);
    if (d.length == 0 || d.length > rest.size() || d.key.size() > 2) std::abort();
    rest.remove_prefix(d.length);
  }
  // ...and one byte at a time, as a slow line delivers it.
  std::string pending;
  for (std::size_t i = 0; i < size; ++i) {
    pending += static_cast<char>(data[i]);
    for (;;) {
      const console::KeyDecoding d = console::decodeKey(pending, false);
      if (d.length > pending.size()) std::abort();
      if (d.length == 0) break;
      pending.erase(0, d.length);
    }
  }
  console::decodeKeys(pending);
  return 0;
}
