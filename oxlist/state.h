#pragma once
// The lister's one state record. The lister passes it by reference, so
// tests run the whole program headless with a scripted pause key.
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/container.h"
#include "platform/dos/dos.h"
#include "platform/line/console_line.h"

namespace oxlist {

struct ListerState {
  std::int16_t pauseFlag = 0;      // 1 under /P: the amount each counted line adds to lineCounter
  std::int16_t containerOnly = 0;  // 1 under /C: ordinary PC files are left out
  std::int16_t lineCounter = 0;    // counted lines since the start or the last pause
  const std::array<std::string_view, 16>& typeNames = container::kTypeNames;  // names by type code
  dos::TransferArea transferArea;                     // result of the label search and of every directory search step
  std::uint32_t serialNumber = 0;                     // the serial-number record: keeps its value when a query fails
  std::function<int()> pauseKey = console::pauseKey;  // first byte of the pause key, -1 without a terminal
};

}  // namespace oxlist
