// oxconv: turns raw C64 program files and C64S tape images into OVX
// containers, and containers back into raw binary files.
#include <string>
#include <string_view>

#include "oxconv/basic_command.h"
#include "oxconv/command.h"
#include "oxconv/convert.h"
#include "oxconv/extract.h"
#include "oxconv/texts.h"
#include "oxconv/to_image.h"
#include "platform/console_line.h"
#include "platform/dos.h"
#include "platform/program.h"

namespace {

// The Linux spellings of the help and version requests.
int answerLinuxOptions(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      oxconv::printHelp();
      for (const std::string_view line : oxconv::text::kLongOptionLines)
        console::writeStandardOutput(std::string(line) + "\n");
      console::writeStandardOutput(oxconv::text::basic::kOptions);
      for (const std::string_view line : oxconv::text::kLinuxHelpLines)
        console::writeStandardOutput(std::string(line) + "\n");
      console::writeStandardOutput(std::string(oxconv::text::kManualPage) + "\n");
      return 0;
    }
    if (argument == "--version") {
      console::writeStandardOutput(std::string(oxconv::text::kVersionPrefix) + ORVEX_VERSION + "\n");
      return 0;
    }
  }
  return -1;
}

int converterMain(int argc, char** argv) {
  // First: a mount table that cannot be right ends every run before anything else.
  dos::initialise();
  if (const int status = answerLinuxOptions(argc, argv); status >= 0) return status;
  if (oxconv::isBasicTextRequest(argc, argv)) return oxconv::runBasicText(argc, argv);
  if (oxconv::wantsAllEntries(argc, argv)) return oxconv::allEntriesMain(argc, argv);
  if (oxconv::wantsToImage(argc, argv)) return oxconv::toImageMain(argc, argv);
  oxconv::ConversionSettings settings;
  return oxconv::runConverter(dos::commandTail(argc, argv, oxconv::isSwitchWord), settings);
}

}  // namespace

int main(int argc, char** argv) {
  return dos::runProgram(oxconv::text::kProgramName, converterMain, argc, argv, console::flushStandardOutput);
}
