// Program bytes to BASIC text: the walk must end on any input in one pass,
// never read out of bounds, and every program whose walk found nothing to
// report, whose line numbers the tokeniser takes and whose end link is two
// zero bytes must come back from its text byte for byte, up to that link,
// its text read without a joined line number or a dropped character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "common/basic_text.h"

namespace {

// True when the lines of a program that walked cleanly carry numbers of 0 to
// 63999 in ascending order; the length of the program to its end link.
bool storableLines(std::span<const std::uint8_t> program, std::size_t& length) {
  long previous = -1;
  std::size_t at = 2;
  for (;;) {
    if (program[at + 1] == 0) {  // the end: the editor leaves two zero bytes
      length = at + 2;
      return program[at] == 0;
    }
    const long number = program[at + 2] | (program[at + 3] << 8);
    if (number > 63999 || number <= previous) return false;
    previous = number;
    at += 4;
    while (program[at] != 0) ++at;
    ++at;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> program(data, size);
  for (const bool unicode : {false, true}) {
    const basic::ProgramText text = basic::programToText(program, unicode);
    std::size_t length = 0;
    if (!text.reports.empty() || !storableLines(program, length)) continue;
    const std::uint16_t load = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
    const basic::TextProgram back = basic::textToProgram(text.text, load);
    if (!back.errors.empty() || back.bytes.size() != length ||
        !std::equal(back.bytes.begin(), back.bytes.end(), program.begin()))
      std::abort();
    for (const basic::TextReport& note : back.notes)
      if (note.problem != basic::TextProblem::longLine) std::abort();
  }
  return 0;
}
