/*
 * Builds one line of text from a listing's directory problem, joining fixed phrases around the
 * track and sector where the walk stopped.
 */
#include "common/image_words.h"

namespace image::words {

std::string directoryProblemText(const Listing& listing) {
  const std::string where =
      std::to_string(listing.directoryTrack) + std::string(kSectorWord) + std::to_string(listing.directorySector);
  switch (listing.directoryProblem) {
    // No place is named here, because no directory sector had been read when the header proved
    // missing.
    case DirectoryProblem::headerMissing: return std::string(kDirectoryHeaderMissing);
    case DirectoryProblem::loop: return std::string(kDirectoryLoops) + where + std::string(kDirectoryStopped);
    case DirectoryProblem::linkOutside: return std::string(kDirectoryOutside) + where + std::string(kDirectoryStopped);
    case DirectoryProblem::sectorMissing:
      return std::string(kDirectoryMissing) + where + std::string(kDirectoryStopped);
    case DirectoryProblem::none: break;
  }
  return {};
}

}  // namespace image::words
