#include "oxlist/lister.h"

#include "oxlist/drives.h"
#include "oxlist/listing.h"
#include "oxlist/options.h"

namespace oxlist {

void runLister(ListerState& state, std::string_view commandTail) {
  const CommandLine line = splitTail(normaliseTail(commandTail));
  if (applyOptions(state, line.options)) {
    writeHelp(state);
    return;
  }
  // Before the pattern test: an unmounted drive would else be searched as a
  // pattern on the current drive.
  requireNamedDrive(state, line.pathArgument);
  ListingTarget target = splitPath(line.pathArgument);
  chooseDirectory(target);
  listDirectory(state, target.directoryPart, target.pattern, kListingMask);
}

}  // namespace oxlist
