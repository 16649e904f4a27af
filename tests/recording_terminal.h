#pragma once
// A headless terminal that keeps a copy of every grid the program shows, for
// tests that look at screens the program has since drawn over.
#include <vector>

#include "platform/screen/console.h"

namespace orvex::test {

class RecordingTerminal : public console::HeadlessTerminal {
 public:
  void show(const console::Screen& screen) override {
    HeadlessTerminal::show(screen);
    screens.push_back(screen);
  }
  std::vector<console::Screen> screens;  // every grid shown, oldest first
};

}  // namespace orvex::test
