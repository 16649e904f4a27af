// BASIC text to a program, and that program back to text and again to a
// program: the tokeniser must take any bytes without reading out of bounds,
// give either errors and no program or a program whose links follow its
// load address, and a text's program must come back through --to-text
// unchanged (tokenising is a fixed point after one round), its listing
// read back without a joined line number or a dropped character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/basic_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // BASIC's start, near the top of memory, or low enough for a link's high
  // byte to be 0; chosen by the length, so that any text meets each.
  constexpr std::uint16_t kLoads[] = {0x0801, 0xF000, 0x00C0};
  const std::uint16_t load = kLoads[size % 3];
  const basic::TextProgram program = basic::textToProgram(text, load);
  if (!program.errors.empty()) {
    if (!program.bytes.empty()) std::abort();
    return 0;
  }
  if (program.bytes.size() < 4 || program.bytes.size() - 2 + load > 0x10000) std::abort();
  for (const bool unicode : {false, true}) {
    const basic::ProgramText listing = basic::programToText(program.bytes, unicode);
    if (!listing.reports.empty() || listing.bytesAfterEnd != 0) std::abort();
    const basic::TextProgram again = basic::textToProgram(listing.text, load);
    if (!again.errors.empty() || again.bytes != program.bytes) std::abort();
    // A listing reads back as the C64's editor would take it: no number
    // joined over a blank, nothing dropped.
    for (const basic::TextReport& note : again.notes)
      if (note.problem != basic::TextProblem::longLine) std::abort();
  }
  return 0;
}
