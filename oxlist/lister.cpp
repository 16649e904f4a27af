#include "oxlist/lister.h"

#include "oxlist/drives.h"
#include "oxlist/listing.h"
#include "oxlist/options.h"
#include "oxlist/texts.h"
#include "platform/line/console_line.h"

namespace oxlist {

void runLister(ListerState& state, std::string_view commandTail, bool firstWordIsPath) {
  const CommandLine line = splitTail(normaliseTail(commandTail), firstWordIsPath);
  if (applyOptions(state, line.options)) {
    writeHelp(state);
    return;
  }
  // Listed as DOS would, but a file name the shell spread over several words
  // is worth a word to the user.
  if (const std::string ignored = firstIgnoredWord(line.options); !ignored.empty())
    console::writeStandardError(std::string(text::kIgnoredWordsStart) + ignored + std::string(text::kIgnoredWordsEnd));
  // Before the pattern test: an unmounted drive would else be searched as a
  // pattern on the current drive.
  requireNamedDrive(state, line.pathArgument);
  ListingTarget target = splitPath(line.pathArgument);
  chooseDirectory(target);
  listDirectory(state, target.directoryPart, target.pattern, kListingMask);
}

}  // namespace oxlist
