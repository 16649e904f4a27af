// OXLIST: a DIR-style directory listing that shows each C64 container's
// blocks, extended name and type beside its PC entry.
#include <string>
#include <string_view>

#include "oxlist/lister.h"
#include "oxlist/options.h"
#include "oxlist/texts.h"
#include "oxlist/writer.h"
#include "platform/console.h"
#include "platform/dos.h"

namespace {

int runOxlist(int argc, char** argv) {
  // First: a mount table that cannot be right ends every run before anything else.
  dos::initialise();
  oxlist::ListerState state;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--version") {
      oxlist::writeLine(state, oxlist::text::kVersion);
      return 0;
    }
    if (argument == "--help" || argument == "-h") {
      oxlist::writeHelp(state);
      for (const std::string_view line : oxlist::text::kLinuxHelp) oxlist::writeLine(state, line);
      return 0;
    }
  }
  const std::string tail = dos::commandTail(argc, argv, oxlist::isSwitchWord);
  oxlist::runLister(state, tail);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return dos::runProgram(oxlist::text::kProgramName, runOxlist, argc, argv, console::flushStandardOutput);
}
