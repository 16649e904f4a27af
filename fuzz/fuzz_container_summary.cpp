// Header bytes of a file -> the lister's container summary and its C64 half
// of the entry line; the last four bytes also feed the date and time columns.
// The line must keep its fixed columns whatever the bytes say.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/container.h"
#include "fuzz/require.h"
#include "oxlist/listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Bytes past the end of a short file read as 0x00.
  std::vector<unsigned char> header(oxlist::kSummaryBytes, 0);
  for (std::size_t i = 0; i < size && i < header.size(); ++i) header[i] = data[i];
  const oxlist::ContainerSummary summary = oxlist::summaryFromHeader(header.data(), container::kTypeNames);
  require(summary.extendedName.size() <= container::kNameSize);

  std::uint16_t date = 0, time = 0;
  if (size >= 4) {
    date = static_cast<std::uint16_t>(data[size - 4] | (data[size - 3] << 8));
    time = static_cast<std::uint16_t>(data[size - 2] | (data[size - 1] << 8));
  }
  const std::string pc = oxlist::entryPcHalf("NAME.OVX", static_cast<std::uint32_t>(size), false, date, time);
  require(pc.size() == 42);
  if (summary.isContainer) {
    const std::string half = oxlist::containerC64Half(summary);
    require(half.size() == 29 + summary.typeName.size());
    require(half[9] == '"');
  }
  return 0;
}
