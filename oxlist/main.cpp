// OXLIST: a DIR-style directory listing that shows each C64 container's
// blocks, extended name and type beside its PC entry.
#include <string>
#include <string_view>

#include "common/image_load.h"
#include "oxlist/inside.h"
#include "oxlist/lister.h"
#include "oxlist/options.h"
#include "oxlist/texts.h"
#include "oxlist/writer.h"
#include "platform/console_line.h"
#include "platform/dos.h"
#include "platform/program.h"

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
      for (const std::string_view line : oxlist::text::kLongOptionLines) oxlist::writeLine(state, line);
      for (const std::string_view line : oxlist::text::kLinuxHelp) oxlist::writeLine(state, line);
      oxlist::writeLine(state, oxlist::text::kManualPage);
      return 0;
    }
  }
  if (argc >= 2 && std::string_view(argv[1]) == oxlist::text::kInsideOption) {
    if (argc != 3) throw dos::ProgramExit{1, std::string(oxlist::text::kInsideUsage)};
    oxlist::listInside(state, image::dosPathOfArgument(argv[0], argv[2]));
    return 0;
  }
  const std::string tail = dos::commandTail(argc, argv, oxlist::isSwitchWord);
  oxlist::runLister(state, tail);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return dos::runProgram(oxlist::text::kProgramName, runOxlist, argc, argv, console::flushStandardOutput);
}
