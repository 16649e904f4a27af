// Frames, key names and the input field, on the headless console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diskmon/texts.h"
#include "diskmon/ui.h"
#include "platform/dos/dos.h"
#include "platform/names/cp437.h"
#include "platform/program/program.h"
#include "platform/screen/console.h"
#include "platform/screen/console_testing.h"

namespace {

using console::Cell;
using console::Screen;

// Builds the two-byte text of an extended key: a zero byte, then the scan code. The braces list
// the characters, because a literal such as "\0S" passed as a C string would stop at its zero byte
// and give an empty string.
std::string ext(char scanCode) { return std::string{'\0', scanCode}; }

// The characters of rows `top` to `bottom`, columns `left` to `right`, as the
// terminal would show them (UTF-8), one string per row.
std::vector<std::string> picture(const Screen& screen, int top, int bottom, int left, int right) {
  std::vector<std::string> rows;
  // One cell can become several bytes here, so the rows are meant to be compared whole and not
  // indexed by column.
  for (int r = top; r <= bottom; ++r) rows.push_back(cp437::toUtf8(console::rowText(screen, r, left, right)));
  return rows;
}

// A screen whose every cell holds a letter in 2 on 1, so that what a box
// covers, and what its shadow keeps, can be seen.
Screen patternedScreen() {
  Screen screen;
  console::setColours(screen, 2, 1);
  for (int r = 1; r <= console::kRows; ++r) {
    // The cursor is placed anew for each row, so the pattern does not depend on where a text
    // ending in the last column leaves it.
    console::setCursor(screen, r, 1);
    std::string row;
    // Neighbours along a row or a column always differ, so a cell moved by one shows up. Row 1,
    // column 1 holds 'c', since (1 + 1) % 26 is 2.
    for (int c = 1; c <= console::kColumns; ++c) row += static_cast<char>('a' + (r + c) % 26);
    console::writeText(screen, row);
  }
  return screen;
}

// Must stay the same formula as in patternedScreen, because the box test computes from it what an
// untouched or shadowed cell should still hold.
char patternAt(int row, int column) { return static_cast<char>('a' + (row + column) % 26); }

// ---------------------------------------------------------------- boxes ---

struct BoxCase {
  // Becomes the last part of the test's name, so it must be unique in the list and hold just
  // letters, digits and underscores, as GoogleTest demands.
  const char* name;
  // Positions count from 1 and the sizes include the frame: column 1 with width 36 covers columns
  // 1 to 36.
  int column, row, width, height;
  bool shadow;
};

class UiBoxes : public testing::TestWithParam<BoxCase> {};

// Each cell of the screen after drawing is what the frame, the shadow or the
// untouched pattern says, in the colours each of them has.
TEST_P(UiBoxes, CoverExactlyTheirCellsAndShadeTheShadow) {
  const BoxCase& b = GetParam();
  Screen screen = patternedScreen();
  // The box gets a foreground that differs from the pattern's 2 on 1, so a blank inside the frame
  // can be told from a cell that kept its old colours.
  console::setColours(screen, 3, 1);
  if (b.shadow) {
    diskmon::drawShadowedBox(screen, b.column, b.row, b.width, b.height);
    // Drawing the shadow leaves its own colours, 7 on 0, as the current ones. Code that writes
    // into the dialog afterwards has to set its colours again.
    EXPECT_EQ(screen.foreground, 7);
    EXPECT_EQ(screen.background, 0);
  } else {
    diskmon::drawBox(screen, b.column, b.row, b.width, b.height);
  }
  // The last column and row are inclusive. The dialog case, at column 24 and row 9 with size 32 by
  // 7, ends at column 55 and row 15.
  const int right = b.column + b.width - 1;
  const int bottom = b.row + b.height - 1;
  for (int r = 1; r <= console::kRows; ++r) {
    for (int c = 1; c <= console::kColumns; ++c) {
      const bool inBox = r >= b.row && r <= bottom && c >= b.column && c <= right;
      // The shadow is two columns wide and starts one row below the top. For the dialog case that
      // is columns 56 and 57, rows 10 to 16.
      const bool rightShadow = b.shadow && r >= b.row + 1 && r <= bottom + 1 && (c == right + 1 || c == right + 2);
      // The strip below starts two columns in from the left edge. For the dialog case it is row
      // 16, columns 26 to 56, where column 56 also belongs to the right part.
      const bool bottomShadow = b.shadow && r == bottom + 1 && c >= b.column + 2 && c <= right + 1;
      Cell expected{static_cast<unsigned char>(patternAt(r, c)), 2, 1};
      if (inBox) {
        unsigned char ch = ' ';
        const bool top = r == b.row, low = r == bottom, lft = c == b.column, rgt = c == right;
        // Corners are tested before edges, because a corner cell also satisfies the edge
        // conditions and would otherwise be expected as a plain line.
        if (top && lft)
          ch = 0xDA;
        else if (top && rgt)
          ch = 0xBF;
        else if (low && lft)
          ch = 0xC0;
        else if (low && rgt)
          ch = 0xD9;
        else if (top || low)
          ch = 0xC4;
        else if (lft || rgt)
          ch = 0xB3;
        expected = Cell{ch, 3, 1};
      } else if (rightShadow || bottomShadow) {
        expected = Cell{static_cast<unsigned char>(patternAt(r, c)), 7, 0};
      }
      // An assertion that stops at the first wrong cell, since one misplaced box could otherwise
      // report hundreds of them.
      ASSERT_EQ(console::cellAt(screen, r, c), expected) << "row " << r << ", column " << c;
    }
  }
}

// The edge cases check that the shadow is cut off at the screen's border. A right edge at 79 (50 +
// 30 - 1) leaves one shadow column, a right edge at 80 leaves none, and a bottom edge on row 25
// leaves no strip below. In the corner case no shadow cell remains at all.
INSTANTIATE_TEST_SUITE_P(Cases, UiBoxes,
                         testing::Values(BoxCase{"list_frame", 1, 1, 36, 22, false},
                                         BoxCase{"smallest", 10, 5, 3, 3, false}, BoxCase{"dialog", 24, 9, 32, 7, true},
                                         BoxCase{"right_edge_at_79", 50, 4, 30, 5, true},
                                         BoxCase{"right_edge_at_80", 51, 4, 30, 5, true},
                                         BoxCase{"bottom_edge_on_row_25", 5, 20, 20, 6, true},
                                         BoxCase{"bottom_right_corner_of_the_screen", 71, 19, 10, 7, true}),
                         [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// The box takes columns 2 to 6 and rows 2 to 5, and the picture is one cell larger on each side,
// so a line drawn too far out would be seen.
TEST(UiBoxes, DrawnAsTheScreenShowsThem) {
  Screen screen;
  console::clearScreen(screen);
  diskmon::drawBox(screen, 2, 2, 5, 4);
  EXPECT_EQ(picture(screen, 1, 6, 1, 7), (std::vector<std::string>{
                                             "       ",
                                             " ┌───┐ ",
                                             " │   │ ",
                                             " │   │ ",
                                             " └───┘ ",
                                             "       ",
                                         }));
}

TEST(UiBoxes, ShadowKeepsTheCharactersUnderItIncludingCodeZero) {
  Screen screen;
  console::setColours(screen, 7, 1);
  console::clearScreen(screen);
  console::setCursor(screen, 4, 1);
  console::writeText(screen, std::string("0123456789", 10));
  console::setCursor(screen, 2, 8);
  // The count form is needed to get one character of code zero; the literal "\0" would convert to
  // an empty string and write nothing.
  console::writeText(screen, std::string(1, '\0'));
  console::setColours(screen, 15, 4);
  // The box ends at column 6 and row 3, so its shadow covers columns 7 and 8 on rows 2 to 4 and
  // columns 3 to 7 on row 4.
  diskmon::drawShadowedBox(screen, 1, 1, 6, 3);
  EXPECT_EQ(picture(screen, 1, 4, 1, 8), (std::vector<std::string>{
                                             "┌────┐  ",
                                             "│    │  ",
                                             "└────┘  ",
                                             "01234567",
                                         }));
  // Code zero looks like a blank in the picture above, so the cell itself is compared to show that
  // the zero was kept and just recoloured.
  EXPECT_EQ(console::cellAt(screen, 2, 8), (Cell{0, 7, 0}));
  EXPECT_EQ(console::cellAt(screen, 4, 3), (Cell{'2', 7, 0}));
  EXPECT_EQ(console::cellAt(screen, 4, 8), (Cell{'7', 7, 0}));
  // Columns 2 and 9 lie directly beside the shadow on row 4 and must keep 7 on 1.
  EXPECT_EQ(console::cellAt(screen, 4, 2), (Cell{'1', 7, 1}));
  EXPECT_EQ(console::cellAt(screen, 4, 9), (Cell{'8', 7, 1}));
}

struct IllegalCase {
  int width, height;
};

class UiIllegalBoxes : public testing::TestWithParam<IllegalCase> {};

TEST_P(UiIllegalBoxes, EndTheProgramWithTheMessageBeforeDrawing) {
  for (const bool shadow : {false, true}) {
    Screen screen;
    console::clearScreen(screen);
    // The cursor is put away from the box's top left corner at column 10, row 3, so the test can
    // tell that the message goes to the cursor.
    console::setCursor(screen, 12, 5);
    const Screen before = screen;
    try {
      if (shadow) {
        diskmon::drawShadowedBox(screen, 10, 3, GetParam().width, GetParam().height);
      } else {
        diskmon::drawBox(screen, 10, 3, GetParam().width, GetParam().height);
      }
      // Reached when no exception was thrown. It leaves the test function at once, so the checks
      // below run just after a ProgramExit.
      FAIL() << "the program went on";
    } catch (const dos::ProgramExit& exit) {
      EXPECT_EQ(exit.status, 1);
      EXPECT_EQ(exit.report, diskmon::text::kIllegalWindow);
    }
    // The message starts at column 5, so its last character is in column 4 plus its length.
    EXPECT_EQ(console::rowText(screen, 12, 5, 4 + static_cast<int>(diskmon::text::kIllegalWindow.size())),
              diskmon::text::kIllegalWindow);
    // The message is followed by a line break: the cursor has gone from row 12 to the start of row
    // 13.
    EXPECT_EQ(screen.row, 13);
    EXPECT_EQ(screen.column, 1);
    for (int r = 1; r <= console::kRows; ++r) {
      if (r != 12) {
        EXPECT_EQ(console::rowText(screen, r), console::rowText(before, r)) << "row " << r;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, UiIllegalBoxes,
                         testing::Values(IllegalCase{2, 5}, IllegalCase{5, 2}, IllegalCase{0, 0}, IllegalCase{-4, 10}));

// ------------------------------------------------------------- key names ---

struct KeyNameCase {
  std::string key;
  std::string name;
};

class UiKeyNames : public testing::TestWithParam<KeyNameCase> {};

TEST_P(UiKeyNames, NameOrUpperCasedText) {
  console::HeadlessTerminal terminal;
  terminal.keys = {GetParam().key};
  console::Console con;
  con.terminal = &terminal;
  EXPECT_EQ(diskmon::readKeyName(con), GetParam().name);
  // Reading one key shows the screen exactly once, which is how earlier drawing becomes visible
  // before the wait.
  EXPECT_EQ(terminal.showCount, 1);
}

// Upper-casing turns scan code 115 ('s') into 83 ('S'), the code of DEL, while 116 becomes 84,
// which has no name and comes back as two bytes. Code 0x82 stays as it is, so letters beyond ASCII
// are not raised.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiKeyNames,
    testing::Values(KeyNameCase{ext(83), "DEL"}, KeyNameCase{ext(72), "UP"}, KeyNameCase{ext(75), "LEFT"},
                    KeyNameCase{ext(77), "RIGHT"}, KeyNameCase{ext(80), "DOWN"}, KeyNameCase{ext(73), "PGUP"},
                    KeyNameCase{ext(81), "PGDN"}, KeyNameCase{"\x1b", "ESC"}, KeyNameCase{"\x04", "^D"},
                    KeyNameCase{"\x06", "^F"}, KeyNameCase{"\x14", "^T"}, KeyNameCase{"\x15", "^U"},
                    KeyNameCase{"\r", "CR"}, KeyNameCase{"\x08", "BKSP"},
                    // letters come back as capitals, other characters unchanged
                    KeyNameCase{"t", "T"}, KeyNameCase{"Z", "Z"}, KeyNameCase{"1", "1"}, KeyNameCase{"\x82", "\x82"},
                    KeyNameCase{"\x03", "\x03"}, KeyNameCase{"\n", "\n"},
                    // the second byte of an extended key is upper-cased too
                    KeyNameCase{ext(115), "DEL"},     // Ctrl+Left
                    KeyNameCase{ext(104), "UP"},      // Alt+F1
                    KeyNameCase{ext(105), "PGUP"},    // Alt+F2
                    KeyNameCase{ext(107), "LEFT"},    // Alt+F4
                    KeyNameCase{ext(109), "RIGHT"},   // Alt+F6
                    KeyNameCase{ext(112), "DOWN"},    // Alt+F9
                    KeyNameCase{ext(113), "PGDN"},    // Alt+F10
                    KeyNameCase{ext(116), ext('T')},  // Ctrl+Right
                    KeyNameCase{ext(59), ext(59)},    // F1
                    KeyNameCase{ext(71), ext(71)}));  // Home

// ---------------------------------------------------------- input field ---

struct FieldCase {
  const char* name;
  std::vector<std::string> keys;  // ends with CR or ESC
  int first, last;                // the field's columns: first to last - 1
  // Expected without the blanks at either end; after ESC it is the escape text, whatever was
  // typed.
  std::string result;
  std::string shown;  // columns first to last - 1 afterwards
  int cursorColumn;   // where the cursor stood when the field closed
};

constexpr int kFieldRow = 11;

std::vector<std::string> typed(const std::string& text) {
  std::vector<std::string> keys;
  // One string per character, as the terminal delivers one key at a time. Two-byte extended keys
  // would be split here, so they are listed directly in a vector.
  for (const char c : text) keys.emplace_back(1, c);
  return keys;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string kCr = "\r", kEscKey = "\x1b", kBksp = "\x08";
const std::string kLeft = ext(75), kRight = ext(77), kDel = ext(83);

class UiField : public testing::TestWithParam<FieldCase> {};

TEST_P(UiField, GivesTheTextAndShowsIt) {
  const FieldCase& f = GetParam();
  console::HeadlessTerminal terminal;
  terminal.keys.assign(f.keys.begin(), f.keys.end());
  console::Console con;
  con.terminal = &terminal;
  console::setColours(con.screen, 7, 0);
  console::clearScreen(con.screen);
  console::setColours(con.screen, 15, 1);
  // The row stands between the two column bounds in the argument list, and the second bound is the
  // column just after the field.
  EXPECT_EQ(diskmon::editField(con, f.first, kFieldRow, f.last), f.result);
  // The field must read on to its closing key, so a field that closed early would leave keys
  // behind.
  EXPECT_TRUE(terminal.keys.empty()) << "keys left over";
  EXPECT_EQ(console::rowText(con.screen, kFieldRow, f.first, f.last - 1), f.shown);
  EXPECT_EQ(con.screen.row, kFieldRow);
  EXPECT_EQ(con.screen.column, f.cursorColumn);
  EXPECT_TRUE(con.screen.cursorVisible);
  // Only the field's cells change, and typed cells take the current colour.
  for (int r = 1; r <= console::kRows; ++r) {
    for (int c = 1; c <= console::kColumns; ++c) {
      const Cell cell = console::cellAt(con.screen, r, c);
      const bool inField = r == kFieldRow && c >= f.first && c < f.last;
      // A blank inside the field may have either colour pair: 7 on 0 if nothing was written there,
      // 15 on 1 if a space was typed or a character cleared. Outside the field just the cleared
      // blank is accepted.
      if (!inField || cell.character == ' ')
        ASSERT_TRUE(cell == (Cell{' ', 7, 0}) || (inField && cell == Cell{' ', 15, 1})) << r << "," << c;
      else
        ASSERT_EQ(cell, (Cell{cell.character, 15, 1})) << r << "," << c;
    }
  }
}

// Typing overwrites cells and moves nothing along. With twenty letters in columns 37 to 52, A to O
// fill the first fifteen cells, then P to T replace each other in column 52, leaving T. Deleting B
// from ABC leaves a gap, "A C". A blank is trimmed from the result but still counts for the
// cursor: two steps right, "a", two spaces, "b" and two more steps end at 37 + 8 = 45.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiField,
    testing::Values(FieldCase{"lower_case_comes_back_in_capitals", typed("test") + typed(kCr), 37, 53, "TEST",
                              "TEST            ", 41},
                    FieldCase{"rejected_characters_write_nothing", typed(",/:*?<>[]_@\x82") + typed(kCr), 37, 53, "",
                              std::string(16, ' '), 37},
                    FieldCase{"accepted_punctuation", typed(" !\"#$%&'()+-.09;=AZ") + typed(kCr), 20, 60,
                              "!\"#$%&'()+-.09;=AZ", " !\"#$%&'()+-.09;=AZ" + std::string(21, ' '), 39},
                    FieldCase{"twenty_letters_in_sixteen_cells", typed("ABCDEFGHIJKLMNOPQRST") + typed(kCr), 37, 53,
                              "ABCDEFGHIJKLMNOT", "ABCDEFGHIJKLMNOT", 52},
                    FieldCase{"backspace_in_the_first_cell_does_nothing", std::vector<std::string>{kBksp, "a", kCr}, 37,
                              53, "A", "A               ", 38},
                    FieldCase{"backspace_clears_the_cell_before", typed("ABC") + std::vector<std::string>{kBksp, kCr},
                              37, 53, "AB", "AB              ", 39},
                    FieldCase{"delete_clears_the_cell_under_the_cursor",
                              typed("ABC") + std::vector<std::string>{kLeft, kLeft, kDel, kCr}, 37, 53, "A C",
                              "A C             ", 38},
                    FieldCase{"ctrl_left_acts_as_delete", typed("AB") + std::vector<std::string>{kLeft, ext(115), kCr},
                              37, 53, "A", "A               ", 38},
                    FieldCase{"leading_and_trailing_spaces_go_inner_ones_stay",
                              std::vector<std::string>{kRight, kRight, "a", " ", " ", "b", kRight, kRight, kCr}, 37, 53,
                              "A  B", "  A  B          ", 45},
                    FieldCase{"cursor_stays_inside_the_field",
                              std::vector<std::string>{kLeft, kLeft, "x"} + std::vector<std::string>(20, kRight) +
                                  typed("y") + typed(kCr),
                              10, 15, "X   Y", "X   Y", 14},
                    FieldCase{"command_and_unknown_keys_do_nothing",
                              std::vector<std::string>{ext(72), ext(80), ext(73), ext(81), "\x04", "\x06", "\x14",
                                                       "\x15", ext(59), ext(71), "\t", "z", kCr},
                              37, 53, "Z", "Z               ", 38},
                    FieldCase{"enter_at_once_gives_the_empty_text", typed(kCr), 37, 53, "", std::string(16, ' '), 37},
                    FieldCase{"escape_gives_the_escape_text", typed("name") + typed(kEscKey), 37, 53,
                              std::string(diskmon::text::kEscaped), "NAME            ", 41}),
    [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

}  // namespace
