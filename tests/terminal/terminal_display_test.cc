/*
 * Tests TerminalDisplay by drawing a ScreenModel into a string and playing that string into an
 * AnsiScreen. Print changes the model, Show writes to the sink, Deliver empties the sink into a
 * screen, and ExpectShowsModel compares that screen with the model cell by cell. size_ and
 * resized_ stand for the window: a test that resizes after the first frame assigns size_ and then
 * raises resized_. The last test checks the exact strings of SgrFor.
 */
#include "terminal/terminal_display.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "ansi_screen.h"
#include "console/screen_model.h"
#include "text/code_page_437.h"
#include "terminal/sgr.h"

using namespace diskcat::terminal;

namespace diskcat {
namespace {

using testing::AnsiScreen;

class StringSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { written += bytes; }
  // Empties the sink as well, so each call returns only what was written since the one before.
  std::string Take() { return std::exchange(written, {}); }
  std::string written;
};

// PC colour number -> the SGR colour offset a terminal expects (red is 1, blue is 4).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class TerminalDisplayTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so the sink, the flag and the size must
  // stand above display_, which is constructed from them. The lambda reads size_ when called, so
  // assigning size_ is enough to change the answer.
  StringSink sink_;
  ResizeFlag resized_;
  TerminalSize size_{25, 80};
  TerminalDisplay display_{sink_, [this] { return size_; }, resized_};
  console::ScreenModel model_;

  // Feeds what the display wrote since the last call into `screen`.
  void Deliver(AnsiScreen& screen) { screen.Feed(sink_.Take()); }

  // Takes the text as code page 437 codes, one cell for each byte. The attribute and the cursor
  // stay as the last character left them, which later steps of a test may see.
  void Print(int row, int column, std::string_view text, std::uint8_t attribute) {
    model_.SetAttribute(attribute);
    model_.SetCursor(row, column);
    for (char ch : text) model_.WriteChar(static_cast<std::uint8_t>(ch));
  }

  // Every cell of the terminal's first rows shows the model's glyph in the model's colours.
  void ExpectShowsModel(const AnsiScreen& screen, int rows) {
    for (int row = 1; row <= rows; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const console::Cell& cell = model_.At(row, column);
        const testing::AnsiCell& shown = screen.At(row, column);
        std::string glyph = text::EncodeUtf8(shown.glyph);
        ASSERT_EQ(text::Cp437Glyph(cell.ch), glyph) << row << "," << column;
        int foreground = cell.attr & 0x0F;
        // For attribute 0x1E the foreground is 14, a bright colour: 90 + kAnsiOfPc[6] gives 93.
        // The background is 1, and 40 + kAnsiOfPc[1] gives 44.
        ASSERT_EQ((foreground >= 8 ? 90 : 30) + kAnsiOfPc[foreground & 7], shown.foreground) << row << "," << column;
        ASSERT_EQ(40 + kAnsiOfPc[(cell.attr >> 4) & 7], shown.background) << row << "," << column;
        // Bit 7 means blink, which is why the background above is masked to three bits.
        ASSERT_EQ((cell.attr & 0x80) != 0, shown.blink) << row << "," << column;
      }
    }
  }
};

TEST_F(TerminalDisplayTest, DrawsTextAndColoursOfTheModel) {
  model_.SetAttribute(0x1F);
  model_.Clear();
  Print(1, 1, "DISKCAT", 0x1E);
  Print(3, 10, "Insert the first diskette", 0x0A);
  Print(12, 75, "edge!", 0x4F);
  Print(25, 1, "bottom row", 0x70);
  Print(7, 40, "BLINK", 0x8E);
  model_.SetCursorVisible(false);
  AnsiScreen screen(30, 100);
  display_.Show(model_);
  Deliver(screen);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(screen.Unexpected().empty()) << screen.Unexpected().front();
  EXPECT_EQ(0, screen.Wraps());
  ExpectShowsModel(screen, 25);
  EXPECT_TRUE(screen.At(7, 40).blink);
  EXPECT_EQ(93, screen.At(7, 40).foreground);
  EXPECT_FALSE(screen.CursorVisible());
}

TEST_F(TerminalDisplayTest, EveryCodeShowsAsAGlyphAndNeverSteersTheTerminal) {
  model_.Clear();
  // The 256 codes fill three rows and 16 cells of the fourth. Code 27 lands in column 28 of row 1,
  // and code 127, being 80 + 47, in column 48 of row 2.
  for (int code = 0; code < 256; ++code) model_.WriteChar(static_cast<std::uint8_t>(code));
  AnsiScreen screen(25, 80);
  display_.Show(model_);
  Deliver(screen);
  EXPECT_TRUE(screen.Unexpected().empty()) << screen.Unexpected().front();
  EXPECT_EQ(0, screen.Bells());
  ExpectShowsModel(screen, 25);
  EXPECT_EQ(U'←', screen.At(1, 28).glyph);  // code 27, the escape byte
  EXPECT_EQ(U'⌂', screen.At(2, 48).glyph);  // code 127
}

TEST_F(TerminalDisplayTest, AnEscapeByteInALabelIsDrawnNotObeyed) {
  Print(5, 1, "A\x1b[2JB\x1b]0;owned\a", 0x07);
  AnsiScreen screen(25, 80);
  display_.Show(model_);
  Deliver(screen);
  EXPECT_TRUE(screen.Unexpected().empty()) << screen.Unexpected().front();
  EXPECT_EQ(1, screen.Clears());  // only the display's own
  EXPECT_EQ(0, screen.Bells());
  // The label's 16 bytes take 16 cells, with code 27 drawn as an arrow and code 7 as a bullet, so
  // 64 blanks fill up the row.
  EXPECT_EQ("A←[2JB←]0;owned•" + std::string(80 - 16, ' '), screen.RowText(5));
}

TEST_F(TerminalDisplayTest, RedrawsOnlyCellsThatChanged) {
  Print(2, 1, "Last Disk Read......", 0x0E);
  AnsiScreen screen(25, 80);
  display_.Show(model_);
  Deliver(screen);
  // Drops the counts of the first full frame, so that the checks below see the second one alone.
  screen.ForgetWrites();

  Print(2, 21, "[WORK]", 0x0F);
  // A cursor move by itself must not cause a cell to be drawn.
  model_.SetCursor(10, 1);
  Print(24, 80, "x", 0x07);
  display_.Show(model_);
  Deliver(screen);
  // Six cells for "[WORK]" and one for the "x".
  EXPECT_EQ(7, screen.WrittenCells());
  EXPECT_EQ(1, screen.At(2, 21).writes);
  EXPECT_EQ(1, screen.At(24, 80).writes);
  EXPECT_EQ(1, screen.Clears());  // the first frame's, none since
  ExpectShowsModel(screen, 25);
}

TEST_F(TerminalDisplayTest, ShowingAnUnchangedModelWritesNothing) {
  Print(2, 1, "same", 0x07);
  display_.Show(model_);
  sink_.Take();
  // Not even the colour or cursor sequences may be sent again for an equal frame.
  display_.Show(model_);
  EXPECT_EQ("", sink_.Take());
}

TEST_F(TerminalDisplayTest, ResizeRedrawsEverythingThatFits) {
  Print(1, 1, "top", 0x07);
  Print(25, 1, "status row", 0x1F);
  AnsiScreen screen(24, 80);
  size_ = {24, 80};
  display_.Show(model_);
  Deliver(screen);
  EXPECT_TRUE(screen.Unexpected().empty()) << screen.Unexpected().front();
  // AnsiScreen clamps row 25 to row 24, so a status row sent last by mistake would overwrite row
  // 24 and fail here.
  ExpectShowsModel(screen, 24);

  // A new screen starts blank and can match the model only if the whole frame is sent, not just
  // its difference from the last one.
  AnsiScreen larger(26, 90);
  size_ = {26, 90};
  resized_.Raise();
  display_.Show(model_);
  Deliver(larger);
  EXPECT_EQ(1, larger.Clears());
  // 2000 of the 2340 cells are drawn; the extra row and the ten extra columns are left as the
  // clear made them.
  EXPECT_EQ(25 * 80, larger.WrittenCells());
  ExpectShowsModel(larger, 25);
  EXPECT_EQ(0, larger.At(26, 1).writes);
  EXPECT_EQ(0, larger.At(1, 81).writes);
}

TEST_F(TerminalDisplayTest, RowTwentyFiveIsLeftOutOnATwentyFourRowTerminal) {
  Print(25, 1, "status", 0x07);
  size_ = {24, 80};
  AnsiScreen screen(24, 80);
  display_.Show(model_);
  Deliver(screen);
  // A change in the row that doesn't fit must neither wrap nor add to the 1920 cells drawn.
  Print(25, 1, "changed", 0x07);
  display_.Show(model_);
  Deliver(screen);
  EXPECT_TRUE(screen.Unexpected().empty()) << screen.Unexpected().front();
  EXPECT_EQ(0, screen.Wraps());
  EXPECT_EQ(24 * 80, screen.WrittenCells());
}

// All rows of the terminal joined by blanks, so a wrapped text reads as one.
std::string AllText(const AnsiScreen& screen, int rows) {
  std::string text;
  for (int row = 1; row <= rows; ++row) {
    const std::string line = screen.RowText(row);
    // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so only the joining
    // blank is added.
    text += line.substr(0, line.find_last_not_of(' ') + 1) + " ";
  }
  return text;
}

TEST_F(TerminalDisplayTest, ATerminalBelow80x24ShowsANoticeInsteadOfACutScreen) {
  // Too narrow, one row short, one column short, and too small both ways.
  const TerminalSize sizes[] = {{25, 60}, {23, 80}, {24, 79}, {12, 30}};
  for (TerminalSize size : sizes) {
    // Row 3 lies inside all four sizes, so a screen that was merely cut off would show at least
    // some '#'.
    Print(3, 1, std::string(80, '#'), 0x07);
    size_ = size;
    resized_.Raise();
    AnsiScreen screen(size.rows, size.columns);
    display_.Show(model_);
    Deliver(screen);
    const std::string shown = AllText(screen, size.rows);
    EXPECT_NE(shown.find("Make it at least 80x24"), std::string::npos) << size.columns << "x" << size.rows << shown;
    EXPECT_EQ(shown.find('#'), std::string::npos) << size.columns << "x" << size.rows;
    EXPECT_EQ(0, screen.Wraps()) << size.columns << "x" << size.rows;
    EXPECT_TRUE(screen.Unexpected().empty());
  }
}

TEST_F(TerminalDisplayTest, TheScreenComesBackWhenTheTerminalIsLargeEnoughAgain) {
  size_ = {20, 70};
  Print(1, 1, "before", 0x07);
  display_.Show(model_);
  sink_.Take();
  Print(2, 1, "while too small", 0x1E);
  display_.Show(model_);
  display_.Bell();
  EXPECT_EQ("\a", sink_.Take()) << "nothing drawn over the notice; the bell still rings";

  size_ = {24, 80};
  resized_.Raise();
  // This call is given no model, so the display has to remember the frame shown while the terminal
  // was too small, including the second line, which was not drawn then.
  display_.RedrawIfResized();
  AnsiScreen screen(24, 80);
  Deliver(screen);
  EXPECT_EQ(1, screen.Clears());
  ExpectShowsModel(screen, 24);
}

TEST_F(TerminalDisplayTest, RedrawIfResizedDrawsTheLastFrameOnlyAfterAResize) {
  Print(4, 4, "waiting for a key", 0x0B);
  display_.Show(model_);
  sink_.Take();
  // The flag is not raised, so the remembered frame must not be sent again.
  display_.RedrawIfResized();
  EXPECT_EQ("", sink_.Take());

  resized_.Raise();
  AnsiScreen screen(25, 80);
  display_.RedrawIfResized();
  Deliver(screen);
  EXPECT_EQ(1, screen.Clears());
  ExpectShowsModel(screen, 25);
}

TEST_F(TerminalDisplayTest, ShownCursorSitsAtTheModelsCursor) {
  struct Case {
    // Column 81 is where the model's cursor stands after a character in column 80; the terminal
    // has no such column and shows it in column 80.
    int row, column, shown_column;
  } cases[] = {{1, 1, 1}, {12, 40, 40}, {5, 81, 80}, {25, 80, 80}};
  for (const Case& c : cases) {
    AnsiScreen screen(25, 80);
    // Each case has a new blank screen, while the display still remembers the last one; forgetting
    // it makes the display send everything again.
    display_.Invalidate();
    model_.SetCursor(c.row, c.column);
    model_.SetCursorVisible(true);
    display_.Show(model_);
    Deliver(screen);
    EXPECT_TRUE(screen.CursorVisible());
    EXPECT_EQ(c.row, screen.CursorRow()) << c.row << "," << c.column;
    EXPECT_EQ(c.shown_column, screen.CursorColumn()) << c.row << "," << c.column;
  }
}

TEST_F(TerminalDisplayTest, CursorFollowsTheModelAcrossFrames) {
  model_.SetCursorVisible(false);
  AnsiScreen screen(25, 80);
  display_.Show(model_);
  Deliver(screen);
  EXPECT_FALSE(screen.CursorVisible());

  model_.SetCursorVisible(true);
  model_.SetCursor(6, 7);
  // No cell differs from the frame before, so the cursor's state has to be compared separately
  // from the cells.
  display_.Show(model_);
  Deliver(screen);
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(6, screen.CursorRow());
  EXPECT_EQ(7, screen.CursorColumn());

  Print(20, 1, "typed", 0x07);  // leaves the cursor at 20,6
  display_.Show(model_);
  Deliver(screen);
  EXPECT_EQ(20, screen.CursorRow());
  EXPECT_EQ(6, screen.CursorColumn());

  model_.SetCursorVisible(false);
  display_.Show(model_);
  Deliver(screen);
  EXPECT_FALSE(screen.CursorVisible());
}

TEST_F(TerminalDisplayTest, BellWritesTheBellCharacter) {
  display_.Bell();
  EXPECT_EQ("\a", sink_.Take());
}

TEST(Sgr, AttributesAsExactSequences) {
  // Each sequence starts with 0, which makes it independent of the colours before it; then come 5
  // for blink, the foreground and the background. 0xF3 has bit 7 set, foreground 3 and background
  // 7, which gives 5, 36 and 47.
  struct Case {
    std::uint8_t attribute;
    const char* sequence;
  } cases[] = {
      {0x07, "\x1b[0;37;40m"},   {0x00, "\x1b[0;30;40m"},   {0x01, "\x1b[0;34;40m"},
      {0x04, "\x1b[0;31;40m"},   {0x06, "\x1b[0;33;40m"},   {0x08, "\x1b[0;90;40m"},
      {0x0A, "\x1b[0;92;40m"},   {0x0F, "\x1b[0;97;40m"},   {0x1E, "\x1b[0;93;44m"},
      {0x4C, "\x1b[0;91;41m"},   {0x71, "\x1b[0;34;47m"},   {0x8E, "\x1b[0;5;93;40m"},
      {0xF3, "\x1b[0;5;36;47m"}, {0x3D, "\x1b[0;95;46m"},
  };
  // The cast prints the attribute as a number; a std::uint8_t would come out as a character.
  for (const Case& c : cases) EXPECT_EQ(c.sequence, SgrFor(c.attribute)) << int(c.attribute);
}

}  // namespace
}  // namespace diskcat
