#pragma once
// `oxconv --all-entries IMAGE [DIRECTORY] [--force]`: every file of a tape
// image, disk image or PC64 file into a container of its own.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/image.h"
#include "common/image_containers.h"
#include "platform/dos/dos_made_up.h"
#include "platform/program/options.h"

namespace oxconv {

// What one extraction is asked to do (DOS paths).
struct ExtractRequest {
  std::string imageName;
  std::string directory;  // "" for the current directory
  bool force = false;     // replace existing files that differ
};

// The request from the scanned arguments (host paths become DOS paths); a
// missing IMAGE, a third name or another form's option ends with the usage
// error (status 2).
ExtractRequest readExtractRequest(const dos::ScannedArguments& line, char* programName);

// Host names and bytes of the containers (common/image_containers.h).
using image::containerFor;
using image::containerNames;

// Why a made-up name was not written, in words after the name (" exists and
// differs (--force replaces it)", " is a directory (kept, also with --force)").
std::string madeUpObstacle(const dos::MadeUpResult& result, std::string_view name);

// A made-up name in its directory (a DOS path, "" for the current one) for a
// report: the directory's full DOS path and the name as it is written.
std::string madeUpReportPath(std::string_view directory, std::string_view name);

// Runs the extraction; prints one line per entry; returns 0 only when every
// file was written or found unchanged, else 1.
int extractAllEntries(const ExtractRequest& request);

// The whole --all-entries run from the scanned arguments (after dos::initialise).
int allEntriesMain(const dos::ScannedArguments& line, char* programName);

}  // namespace oxconv
