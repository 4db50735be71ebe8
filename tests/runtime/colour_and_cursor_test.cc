// Colours, cursor positioning and clearing: the attribute byte, the ranges, and what keeps its colour.

#include <string>

#include "console_fixture.h"
#include "error_of.h"

using namespace diskcat::dos;

namespace diskcat::testing {
namespace {

using ColourAndCursorTest = ConsoleTest;

struct ColourCase {
  int foreground, background;
  int attribute;
};

// The low four bits are the foreground modulo 16, the next three the background modulo 8, and the
// top bit is set for foregrounds from 16 up. So 30 on 0 is 0x80 + 14 = 0x8E, and 2 on 9 is 1 * 16
// + 2 = 0x12.
TEST_F(ColourAndCursorTest, ColourNumbersMakeTheAttributeByte) {
  const ColourCase cases[] = {
      {10, 0, 0x0A},   // bright green on black, the normal colour
      {30, 0, 0x8E},   // blinking bright yellow on black
      {7, 0, 0x07},  {0, 0, 0x00},  {15, 7, 0x7F},
      {16, 0, 0x80},   // blinking black
      {31, 15, 0xFF},  // background 15 keeps only its low three bits
      {2, 9, 0x12},    {14, 1, 0x1E},
  };
  for (const ColourCase& c : cases) {
    console.SetColour(c.foreground, c.background);
    // Clearing fills the screen with the current colour, so the far corner shows the attribute
    // without any text being printed there.
    console.ClearScreen();
    console.PrintLine("x");
    EXPECT_EQ(AttributeAt(1, 1), c.attribute) << "SetColour(" << c.foreground << ", " << c.background << ") text";
    EXPECT_EQ(AttributeAt(25, 80), c.attribute) << "SetColour(" << c.foreground << ", " << c.background << ") clearing";
  }
}

TEST_F(ColourAndCursorTest, ColourNumbersOutOfRangeAreAnIllegalFunctionCallAndChangeNothing) {
  console.SetColour(10, 0);
  // The third number is filler that the loop does not read. 256 and 266 would become 0 and 10 if
  // cut to a byte, so the range has to be checked on the whole number.
  const ColourCase refused[] = {{-1, 0, 0}, {32, 0, 0}, {0, -1, 0}, {0, 16, 0}, {256, 0, 0}, {0, 256, 0}, {266, 0, 0}};
  for (const ColourCase& c : refused) {
    EXPECT_EQ(ErrorOf([&] { console.SetColour(c.foreground, c.background); }), kIllegalFunctionCall)
        << "SetColour(" << c.foreground << ", " << c.background << ")";
  }
  console.PrintLine("x");
  EXPECT_EQ(AttributeAt(1, 1), 0x0A);
}

// "warning" fills columns 1 to 7, so column 8 is the first cell the text did not touch.
TEST_F(ColourAndCursorTest, TextOnTheScreenKeepsItsColourWhenTheColourChanges) {
  console.SetColour(30, 0);
  console.PrintLine("warning");
  console.SetColour(10, 0);
  console.PrintLine("normal");
  EXPECT_EQ(AttributeAt(1, 1), 0x8E);
  EXPECT_EQ(AttributeAt(1, 8), 0x07) << "the rest of the row keeps the colour it was cleared with";
  EXPECT_EQ(AttributeAt(2, 1), 0x0A);
}

TEST_F(ColourAndCursorTest, ClearScreenBlanksAll25RowsAndHomesTheCursor) {
  // Row 25 is filled as well, to prove that clearing reaches the bottom row.
  console.MoveCursor(25, 1);
  console.Teletype("bottom");
  console.MoveCursor(12, 30);
  console.PrintLine("middle");
  console.SetColour(14, 1);
  console.ClearScreen();
  EXPECT_EQ(NonBlankRows(), "");
  EXPECT_EQ(Cursor(), "row 1 column 1");
  EXPECT_EQ(AttributeAt(1, 1), 0x1E);
  EXPECT_EQ(AttributeAt(25, 80), 0x1E);
}

struct PositionCase {
  int row, column;
  int error;
};

TEST_F(ColourAndCursorTest, MoveCursorTakesRows1To25AndColumns1To80) {
  const PositionCase cases[] = {
      {1, 1, 0},  {25, 80, 0}, {25, 1, 0}, {1, 80, 0},
      {0, 1, kIllegalFunctionCall},  {26, 1, kIllegalFunctionCall}, {1, 0, kIllegalFunctionCall},
      {1, 81, kIllegalFunctionCall}, {-1, 5, kIllegalFunctionCall}, {256, 1, kIllegalFunctionCall},
  };
  for (const PositionCase& c : cases) {
    // Starting from 3, 3 each time shows that a refused move leaves the cursor where it was.
    console.MoveCursor(3, 3);
    EXPECT_EQ(ErrorOf([&] { console.MoveCursor(c.row, c.column); }), c.error)
        << "MoveCursor(" << c.row << ", " << c.column << ")";
    const std::string expected = c.error == 0 ? "row " + std::to_string(c.row) + " column " + std::to_string(c.column)
                                              : "row 3 column 3";
    EXPECT_EQ(Cursor(), expected) << "MoveCursor(" << c.row << ", " << c.column << ")";
  }
  EXPECT_EQ(NonBlankRows(), "") << "moving the cursor draws nothing";
}

TEST_F(ColourAndCursorTest, TheCursorIsHiddenFromTheStartAndStaysHidden) {
  EXPECT_FALSE(console.screen().CursorVisible());
  console.PrintLine("text");
  console.ClearScreen();
  // The key is pressed beforehand so that ReadKey has one to take.
  keyboard.Press("x");
  console.ReadKey();
  console.Pause(2);
  // Both the console's own screen and the one last given to the display are checked.
  EXPECT_FALSE(console.screen().CursorVisible());
  EXPECT_FALSE(display.last().CursorVisible());
}

}  // namespace
}  // namespace diskcat::testing
