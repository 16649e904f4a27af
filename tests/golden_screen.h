#pragma once
// Whole console grids as golden files: characters and colours of every cell.
#include <string>
#include <string_view>

#include "platform/screen/console.h"

namespace orvex::test {

// 25 rows of characters (UTF-8 glyphs, code 0 as U+2400), then 25 rows of
// foreground digits (hex) and 25 rows of background digits.
std::string screenDump(const console::Screen& screen);

// Compares the dump with tests/golden/diskmon/<name>.txt (see expectGoldenFile).
void expectGoldenScreen(const console::Screen& screen, std::string_view name);

}  // namespace orvex::test
