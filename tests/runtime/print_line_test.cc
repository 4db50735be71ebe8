// Where PrintLine puts a text: the fit check, the deferred move past column 80, and scrolling
// that never touches row 25.

#include <string>

#include "console_fixture.h"

namespace diskcat::testing {
namespace {

using PrintLineTest = ConsoleTest;

// The start fields say where the 'A' must show up, which differs from the cursor position when the
// text is moved to a new row first.
struct FitCase {
  const char* name;
  int row, column;      // where the cursor stands before PrintLine
  std::size_t length;   // of a text that starts with 'A' and goes on with 'x'
  int start_row, start_column;
  std::string cursor_after;
};

// Length 0 needs its own branch: `length - 1` is unsigned and would wrap to a huge count.
std::string TextOf(std::size_t length) { return length == 0 ? "" : "A" + std::string(length - 1, 'x'); }

TEST_F(PrintLineTest, TextStartsAtTheCursorOnlyWhenItFitsTheRestOfTheRow) {
  // A text fits when column + length - 1 is at most 80. From column 15, 66 characters end in
  // column 80, while 67 would need column 81 and move to row 16. From column 1 there is no better
  // place to start, so longer texts wrap where they are: 300 characters fill rows 2 to 4, put 60
  // on row 5 and leave the cursor on row 6.
  const FitCase cases[] = {
      {"39 + 27 characters from column 15 fit exactly", 15, 15, 66, 15, 15, "row 16 column 1"},
      {"39 + 28 characters from column 15 do not fit", 15, 15, 67, 16, 1, "row 17 column 1"},
      {"80 characters from column 1 fill the row, no empty row after", 3, 1, 80, 3, 1, "row 4 column 1"},
      {"81 characters from column 1 wrap onto the next row", 3, 1, 81, 3, 1, "row 5 column 1"},
      {"1 character in column 80", 3, 80, 1, 3, 80, "row 4 column 1"},
      {"2 characters from column 80", 3, 80, 2, 4, 1, "row 5 column 1"},
      {"300 characters from column 1 fill three rows and part of a fourth", 2, 1, 300, 2, 1, "row 6 column 1"},
      {"256 characters from column 2 start on a new row", 2, 2, 256, 3, 1, "row 7 column 1"},
      {"an empty text only makes a new line", 8, 40, 0, 8, 40, "row 9 column 1"},
  };
  for (const FitCase& c : cases) {
    console.ClearScreen();
    console.MoveCursor(c.row, c.column);
    console.PrintLine(TextOf(c.length));
    EXPECT_EQ(Cursor(), c.cursor_after) << c.name;
    if (c.length == 0) continue;
    EXPECT_EQ(CodeAt(c.start_row, c.start_column), 'A') << c.name;
    if (c.start_row != c.row) {
      EXPECT_EQ(Row(c.row), "") << c.name << ": the row it did not fit on stays blank";
    }
  }
}

TEST_F(PrintLineTest, EightyCharactersThenAnotherLineLeaveNoEmptyRow) {
  console.PrintLine(std::string(80, '='));
  console.PrintLine("next");
  EXPECT_EQ(NonBlankRows(), "1:" + std::string(80, '=') + " | 2:next");
}

TEST_F(PrintLineTest, ATextLongerThanARowWrapsWithoutLosingCharacters) {
  std::string text;
  // A row holds 80 letters, three alphabets and two more, so the rows start with a, c, e and g.
  // Swapped or repeated rows therefore cannot pass for the right text.
  for (int i = 0; i < 300; ++i) text += static_cast<char>('a' + i % 26);
  console.PrintLine(text);
  EXPECT_EQ(console.screen().RowText(1) + console.screen().RowText(2) + console.screen().RowText(3) + Row(4), text);
}

TEST_F(PrintLineTest, AfterOutputThatEndedInColumn80TheNextTextStartsOnTheNextRow) {
  // Column 81 is reached when a command's output filled the row.
  console.Teletype(std::string(80, '#'));
  ASSERT_EQ(Cursor(), "row 1 column 81");
  // Column 81 means that the row is full but the move down is still pending. PrintLine makes that
  // move first, writes on row 2 and then adds its own new line, which gives row 3.
  console.PrintLine("abc");
  EXPECT_EQ(NonBlankRows(), "1:" + std::string(80, '#') + " | 2:abc");
  EXPECT_EQ(Cursor(), "row 3 column 1");
}

TEST_F(PrintLineTest, AnEmptyTextAtColumn81MovesDownOneRowOnly) {
  console.Teletype(std::string(80, '#'));
  // The pending move and the new line of the empty text count as one, so the cursor ends on row 2,
  // not row 3.
  console.PrintLine("");
  EXPECT_EQ(Cursor(), "row 2 column 1");
}

TEST_F(PrintLineTest, PrintingOnRow24ScrollsRowsOneTo24AndLeavesRow25Alone) {
  FillRowsUpTo(23);
  console.MoveCursor(25, 1);
  console.PrintLine("status row");  // the new line after row 25 scrolls the print area too
  ASSERT_EQ(Cursor(), "row 24 column 1");
  EXPECT_EQ(Row(1), "line 2") << "row 1 scrolled away";
  EXPECT_EQ(Row(22), "line 23");
  EXPECT_EQ(Row(23), "") << "the old row 24 moved up";
  EXPECT_EQ(Row(24), "") << "a blank row came in";
  EXPECT_EQ(Row(25), "status row");

  // The text is written on row 24, and its new line then scrolls it to row 23. The cursor stays on
  // row 24, ready for the next line.
  console.PrintLine("at the bottom");
  EXPECT_EQ(Row(23), "at the bottom");
  EXPECT_EQ(Row(25), "status row");
  EXPECT_EQ(Cursor(), "row 24 column 1");
}

TEST_F(PrintLineTest, AListingLongerThanThePrintAreaKeepsItsLast23LinesAndRow25) {
  console.ClearScreen();
  console.MoveCursor(25, 1);
  console.Teletype("kept");
  console.MoveCursor(1, 1);
  for (int line = 1; line <= 40; ++line) console.PrintLine("line " + std::to_string(line));
  EXPECT_EQ(Row(1), "line 18");
  EXPECT_EQ(Row(23), "line 40");
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(Row(25), "kept");
}

TEST_F(PrintLineTest, TheRowAScrollBringsInHasTheColourInForceThen) {
  console.SetColour(10, 0);
  console.ClearScreen();
  console.SetColour(14, 1);
  console.MoveCursor(24, 1);
  console.PrintLine("x");
  // An attribute holds the background in its high four bits and the foreground in the low four:
  // colours 14 and 1 give 0x1E, 10 and 0 give 0x0A.
  EXPECT_EQ(AttributeAt(24, 1), 0x1E);
  EXPECT_EQ(AttributeAt(23, 1), 0x1E) << "the text itself";
  EXPECT_EQ(AttributeAt(23, 2), 0x0A) << "the rest of the old row keeps its colour";
  EXPECT_EQ(AttributeAt(25, 1), 0x0A) << "row 25 is not scrolled";
}

}  // namespace
}  // namespace diskcat::testing
