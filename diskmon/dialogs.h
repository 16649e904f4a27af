#pragma once
// The entry dialogs: rename, file type and DOS name.
#include <string_view>

#include "diskmon/state.h"

namespace diskmon {

void renameEntry(Monitor& monitor);
void changeFileType(Monitor& monitor);
void showDosName(Monitor& monitor);

// The frame every dialog opens with: a shadowed outer box whose top edge is
// row 9, a plain inner box around the field, the title over the top edge and
// the label in row 12, all in 0 on 7 (boxes as column, row, width, height).
struct DialogFrame {
  int outer[4];
  int inner[4];
  int titleColumn;
  std::string_view title;
  int labelColumn;
  std::string_view label;
};
void openDialog(console::Screen& screen, const DialogFrame& frame);

// The "< Ok >" button of the boxes that any key closes, from the cursor on.
void drawOkButton(console::Screen& screen);

}  // namespace diskmon
