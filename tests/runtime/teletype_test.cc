// The teletype that shows a command interpreter's output on the same screen.

#include <string>

#include "console_fixture.h"

namespace diskcat::testing {
namespace {

using TeletypeTest = ConsoleTest;

struct TeletypeCase {
  const char* name;
  std::string bytes;
  std::string screen;  // NonBlankRows() afterwards
  std::string cursor;
};

TEST_F(TeletypeTest, ControlBytesActAsATerminalWouldOthersShowTheirGlyph) {
  // Moving the cursor erases nothing: after CR or BS the next byte overwrites the cell it lands
  // on. Tab stops are eight columns apart, so after "a" the X lands in column 9 and the cursor in
  // column 10. A full row leaves the cursor at column 81 until another byte comes: CR LF then
  // moves down one row only, and an 81st character starts row 2.
  const TeletypeCase cases[] = {
      {"CR goes to column 1 of the same row", "abc\rX", "1:Xbc", "row 1 column 2"},
      {"LF goes down in the same column", "abc\nX", "1:abc | 2:   X", "row 2 column 5"},
      {"CR LF starts the next row", "abc\r\nX", "1:abc | 2:X", "row 2 column 2"},
      {"BS goes one column left", "abc\bX", "1:abX", "row 1 column 4"},
      {"BS stops at column 1", "\b\bX", "1:X", "row 1 column 2"},
      {"TAB goes to the next stop", "a\tX", "1:a       X", "row 1 column 10"},
      {"FF clears", "old\fX", "1:X", "row 1 column 2"},
      {"BEL takes no cell", "a\aX", "1:aX", "row 1 column 3"},
      {"ESC is a character", "\x1b[2J", "1:\x1b[2J", "row 1 column 5"},
      {"code 11 is a character", "\vX", "1:\vX", "row 1 column 3"},
      {"codes 28-31 are characters", "\x1c\x1d\x1e\x1f", "1:\x1c\x1d\x1e\x1f", "row 1 column 5"},
      {"80 bytes stop past the edge", std::string(80, '-'), "1:" + std::string(80, '-'), "row 1 column 81"},
      {"80 bytes and CR LF leave no empty row", std::string(80, '-') + "\r\nX",
       "1:" + std::string(80, '-') + " | 2:X", "row 2 column 2"},
      {"the 81st byte goes to the next row", std::string(81, '-'), "1:" + std::string(80, '-') + " | 2:-",
       "row 2 column 2"},
  };
  for (const TeletypeCase& c : cases) {
    // Clearing also takes the cursor back to row 1, column 1, which every expected position counts
    // from.
    console.ClearScreen();
    console.Teletype(c.bytes);
    EXPECT_EQ(NonBlankRows(), c.screen) << c.name;
    EXPECT_EQ(Cursor(), c.cursor) << c.name;
  }
}

TEST_F(TeletypeTest, BelRingsTheBell) {
  console.Teletype("\a\a");
  EXPECT_EQ(display.bells().size(), 2u);
}

TEST_F(TeletypeTest, LineFeedOnRow24ScrollsThePrintAreaOnly) {
  FillRowsUpTo(23);
  console.MoveCursor(25, 1);
  console.Teletype("status");
  console.MoveCursor(24, 1);
  // "last" leaves the cursor in column 5 of row 24. The line feed scrolls "last" up to row 23 and
  // keeps the column, so the X stands behind four blanks on the new row 24.
  console.Teletype("last\nX");
  EXPECT_EQ(Row(1), "line 2");
  EXPECT_EQ(Row(23), "last");
  EXPECT_EQ(Row(24), "    X");
  EXPECT_EQ(Row(25), "status");
}

TEST_F(TeletypeTest, CommandOutputLeftOnRow25GetsANewLineBeforeTheSystemPrints) {
  FillRowsUpTo(23);
  console.MoveCursor(25, 1);
  console.Teletype("C:\\>");
  // Row 25 itself does not scroll, so the command's prompt stays there while the cursor moves to
  // the row 24 that the scroll has just blanked.
  console.NewLineIfOnLastRow();
  EXPECT_EQ(Cursor(), "row 24 column 1");
  EXPECT_EQ(Row(1), "line 2") << "the new line from row 25 scrolls rows 1-24";
  EXPECT_EQ(Row(25), "C:\\>");
  console.MoveCursor(10, 5);
  console.NewLineIfOnLastRow();
  EXPECT_EQ(Cursor(), "row 10 column 5") << "elsewhere nothing happens";
}

}  // namespace
}  // namespace diskcat::testing
