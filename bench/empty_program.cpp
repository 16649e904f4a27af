// The least a program costs to start when it is linked, as ours are, against
// the shared C++ runtime: the floor under oxlist's one-entry row, so that the
// row's own part shows beside the runtime's.
#include <string>

int main(int argc, char** argv) {
  // A runtime call, so that the runtime is loaded and bound as ours are.
  const std::string program(argc > 0 ? argv[0] : "");
  return program.empty() ? 1 : 0;
}
