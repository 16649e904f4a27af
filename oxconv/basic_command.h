#pragma once
// The long options that turn C64 BASIC programs into text and back:
//   oxconv --to-text PROGRAM [TEXT] [--unicode]
//   oxconv --from-text TEXT [PROGRAM] [--load ADDRESS] [--raw]
// The DOS command words never reach them.
namespace oxconv {

// True when the arguments hold --to-text or --from-text.
bool isBasicTextRequest(int argc, char** argv);

// Runs the conversion the arguments ask for. Returns 0, or 1 after a report
// on standard error (a program walk that found faults, lines that cannot be
// stored); other failures end the program with the failure report.
int runBasicText(int argc, char** argv);

}  // namespace oxconv
