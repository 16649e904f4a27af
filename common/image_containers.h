#pragma once
// The containers an image's files become: their host names and their bytes,
// the same for every program that takes files out of an image.
#include <string>
#include <string_view>
#include <vector>

#include "common/image.h"

namespace image {

constexpr std::string_view kContainerExtension = ".OVX";

// Host names for the entries, in order: the C64 name's letters and digits
// (others "_"), cut to eight, ".OVX"; names that collide numbered NAME_2,
// NAME_3 ... within eight. Entries that are not files get "". Numbered over
// the whole directory, so a part of it gets the names the whole would.
std::vector<std::string> containerNames(const std::vector<Entry>& entries);

// The container for a whole entry: header with the entry's type byte, then
// its file's bytes (load address, data; fileBytes). `file` holds at least
// the two bytes of the load address.
std::string containerFor(const Entry& entry, std::string_view file);

}  // namespace image
