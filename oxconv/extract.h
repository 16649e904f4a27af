#pragma once
// `oxconv --all-entries IMAGE [DIRECTORY] [--force]`: every file of a tape
// image, disk image or PC64 file into a container of its own.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/image.h"
#include "common/image_containers.h"

namespace oxconv {

// What one extraction is asked to do (DOS paths).
struct ExtractRequest {
  std::string imageName;
  std::string directory;  // "" for the current directory
  bool force = false;     // replace existing files that differ
};

// True when the arguments ask for --all-entries.
bool wantsAllEntries(int argc, char** argv);

// The request from the arguments (host paths become DOS paths); a missing
// IMAGE ends with the usage line and status 1.
ExtractRequest readExtractRequest(int argc, char** argv);

// Host names and bytes of the containers (common/image_containers.h).
using image::containerFor;
using image::containerNames;

// The line printed for an entry once its fate is known ("" result for a
// file written; see texts.h).
std::string entryLine(const image::Entry& entry, std::string_view result);

// Runs the extraction; prints one line per entry; returns 0 only when every
// file was written or found unchanged, else 1.
int extractAllEntries(const ExtractRequest& request);

// The whole --all-entries run from the arguments (after dos::initialise).
int allEntriesMain(int argc, char** argv);

}  // namespace oxconv
