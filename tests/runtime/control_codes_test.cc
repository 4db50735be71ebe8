// Control codes inside a printed text: the few that act, and the glyphs of all the others.

#include <string>

#include "console_fixture.h"

namespace diskcat::testing {
namespace {

using ControlCodeTest = ConsoleTest;

// The a fills column 1, so the bell has to ring while the cursor stands in column 2, between the
// two characters. Ringing before or after the whole text would record another column.
TEST_F(ControlCodeTest, BellRingsWithoutTakingACell) {
  console.PrintLine("a\ab");
  EXPECT_EQ(Row(1), "ab");
  // This must stop the test on failure, because the next check indexes the first bell.
  ASSERT_EQ(display.bells().size(), 1u);
  EXPECT_EQ(display.bells()[0].column, 2) << "the display showed the text up to the bell when it rang";
}

TEST_F(ControlCodeTest, BeepRingsAndLeavesScreenAndCursorAlone) {
  console.MoveCursor(7, 9);
  console.Beep();
  EXPECT_EQ(display.bells().size(), 1u);
  EXPECT_EQ(Cursor(), "row 7 column 9");
  EXPECT_EQ(NonBlankRows(), "");
}

// The expected row is spelled out with its trailing blanks, as they are part of what a tab writes.
struct TabCase {
  const char* name;
  std::string text;
  std::string row;
};

// Stops lie at columns 1, 9, 17 and so on. After "1234567" the cursor is in column 8, so one blank
// is written and b lands in column 9. After eight characters it already stands on stop 9, so the
// tab writes eight blanks and b lands in column 17.
TEST_F(ControlCodeTest, TabWritesAtLeastOneBlankUpToTheNextStop) {
  const TabCase cases[] = {
      {"from column 1", "\tb", "        b"},
      {"from column 8 one blank", "1234567\tb", "1234567 b"},
      {"from a stop to the next", "12345678\tb", "12345678        b"},
      {"two tabs", "a\t\tb", "a               b"},
      {"from column 74 to the edge", std::string(73, '.') + "\tb", std::string(73, '.') + "       "},
  };
  for (const TabCase& c : cases) {
    console.ClearScreen();
    console.PrintLine(c.text);
    // Row() would trim the blanks that the edge case expects, so the untrimmed row is cut to the
    // expected length instead.
    EXPECT_EQ(console.screen().RowText(1).substr(0, c.row.size()), c.row) << c.name;
  }
  // This looks at the screen left by the last case, so the edge case has to stay at the end of the
  // table.
  EXPECT_EQ(Row(2), "b") << "after a tab to the edge the next character goes to the next row";
}

// The attribute tells written blanks from a cursor that merely jumped: foreground 2 and background
// 4 give 4 * 16 + 2 = 0x42, checked at both ends of the tab.
TEST_F(ControlCodeTest, TabWritesBlanksInTheCurrentColour) {
  console.SetColour(2, 4);
  console.PrintLine("\tb");
  EXPECT_EQ(AttributeAt(1, 1), 0x42);
  EXPECT_EQ(AttributeAt(1, 8), 0x42);
}

TEST_F(ControlCodeTest, LineFeedAndCarriageReturnBothMakeANewLine) {
  console.PrintLine("ab\ncd\ref");
  EXPECT_EQ(NonBlankRows(), "1:ab | 2:cd | 3:ef");
  EXPECT_EQ(Cursor(), "row 4 column 1");
}

TEST_F(ControlCodeTest, Code11HomesTheCursor) {
  console.MoveCursor(6, 10);
  console.PrintLine("ab\vcd");
  EXPECT_EQ(NonBlankRows(), "1:cd | 6:         ab");
  EXPECT_EQ(Cursor(), "row 2 column 1");
}

// The colour is set after row 25 was written, and column 80 there never held text, so only the
// clear can have put 0x17 in that cell.
TEST_F(ControlCodeTest, Code12ClearsAllRowsLikeClearScreen) {
  console.MoveCursor(25, 1);
  console.Teletype("row 25");
  console.MoveCursor(6, 1);
  console.SetColour(7, 1);
  console.PrintLine("gone\fstays");
  EXPECT_EQ(NonBlankRows(), "1:stays");
  EXPECT_EQ(AttributeAt(25, 80), 0x17) << "cleared with the fill attribute";
}

struct MoveCase {
  const char* name;
  int row, column;
  std::string text;  // 'X' marks where the cursor ends up after the moves
  int x_row, x_column;
};

// The expected cell is where X stands after PrintLine's closing new line. In the column 80 case 78
// dots leave the cursor in column 79, the first move reaches 80 and the other two have no effect.
TEST_F(ControlCodeTest, Codes28To31MoveTheCursorWithinThePrintArea) {
  const MoveCase cases[] = {
      {"28 right", 5, 1, "a\x1cX", 5, 3},
      {"29 left", 5, 1, "ab\x1d\x1dX", 5, 1},
      {"30 up", 5, 1, "a\x1eX", 4, 2},
      {"31 down", 5, 1, "a\x1fX", 6, 2},
      {"left stops at column 1", 5, 1, "\x1dX", 5, 1},
      {"up stops at row 1", 1, 1, "\x1eX", 1, 1},
      {"down stops at row 24 (the new line at the end scrolls it to 23)", 24, 1, "\x1f\x1fX", 23, 1},
      {"right stops at column 80", 5, 1, std::string(78, '.') + "\x1c\x1c\x1cX", 5, 80},
  };
  for (const MoveCase& c : cases) {
    console.ClearScreen();
    console.MoveCursor(c.row, c.column);
    console.PrintLine(c.text);
    EXPECT_EQ(CodeAt(c.x_row, c.x_column), 'X') << c.name << "; screen: " << NonBlankRows();
  }
}

// From column 10 the move right puts R in column 11 and the cursor in 12; three moves left reach
// column 9 for L.
TEST_F(ControlCodeTest, MovesRightAndLeftOnRow25StayOnRow25) {
  console.MoveCursor(25, 10);
  console.PrintLine(std::string("\x1c") + "R" + "\x1d\x1d\x1d" + "L");
  EXPECT_EQ(Row(25), "        L R") << "screen: " << NonBlankRows();
}

TEST_F(ControlCodeTest, CursorDownOnRow24DoesNotScroll) {
  FillRowsUpTo(23);
  console.MoveCursor(24, 1);
  console.PrintLine(std::string("\x1f") + "X");
  EXPECT_EQ(Row(1), "line 2") << "only the new line at the end scrolls";
}

TEST_F(ControlCodeTest, EveryOtherCodeBelow32IsShownAsItsGlyph) {
  const int shown[] = {0, 1, 2, 3, 4, 5, 6, 8, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};
  std::string text;
  // Appending single characters keeps code 0 in the text, where a plain C string would end at it.
  for (int code : shown) text += static_cast<char>(code);
  console.PrintLine(text);
  for (std::size_t i = 0; i < std::size(shown); ++i) {
    EXPECT_EQ(CodeAt(1, static_cast<int>(i) + 1), shown[i]) << "code " << shown[i];
  }
  EXPECT_EQ(Cursor(), "row 2 column 1");
  EXPECT_TRUE(display.bells().empty());
}

// Codes must come back as 0 to 255; one read through a signed char would turn 0xFF into -1.
TEST_F(ControlCodeTest, CodesOf128AndMoreAreOrdinaryCharacters) {
  console.PrintLine("\x82\xb3\xc4\xff");
  EXPECT_EQ(CodeAt(1, 1), 0x82);
  EXPECT_EQ(CodeAt(1, 4), 0xFF);
  EXPECT_EQ(Cursor(), "row 2 column 1");
}

}  // namespace
}  // namespace diskcat::testing
