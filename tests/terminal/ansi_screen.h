#pragma once
// A small terminal for the tests: it understands exactly the sequences a renderer of the screen
// model may send (cursor position, clear, SGR colours and blink, cursor show/hide, bell) and
// notes everything else as unexpected, so a stray control byte in the output shows up.

#include <string>
#include <string_view>
#include <vector>

namespace diskcat::testing {

struct AnsiCell {
  char32_t glyph = U' ';
  int foreground = 39;  // SGR numbers; 39 and 49 are the terminal's defaults
  int background = 49;
  bool blink = false;
  int writes = 0;  // how often something was drawn here since the last ForgetWrites
};

class AnsiScreen {
 public:
  AnsiScreen(int rows, int columns);

  void Feed(std::string_view bytes);

  const AnsiCell& At(int row, int column) const { return cells_[(row - 1) * columns_ + column - 1]; }
  // The row's glyphs as UTF-8.
  std::string RowText(int row) const;
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  bool CursorVisible() const { return cursor_visible_; }
  int Bells() const { return bells_; }
  int Clears() const { return clears_; }
  // Rows that scrolled off or lines that wrapped: a renderer of a fixed screen sends neither.
  int Wraps() const { return wraps_; }
  const std::vector<std::string>& Unexpected() const { return unexpected_; }
  // Cells drawn since construction or the last call to this.
  int WrittenCells() const;
  void ForgetWrites();

 private:
  void Print(char32_t glyph);
  void Control(unsigned char byte);
  void Sequence(std::string_view parameters, char final_byte);
  void Sgr(std::string_view parameters);
  AnsiCell& Cell(int row, int column) { return cells_[(row - 1) * columns_ + column - 1]; }

  int rows_;
  int columns_;
  std::vector<AnsiCell> cells_;
  int row_ = 1;
  int column_ = 1;
  bool pending_wrap_ = false;
  bool cursor_visible_ = true;
  AnsiCell pen_;
  int bells_ = 0;
  int clears_ = 0;
  int wraps_ = 0;
  std::vector<std::string> unexpected_;
  // Parser state
  std::string sequence_;
  bool in_escape_ = false;
  char32_t utf8_code_point_ = 0;
  int utf8_left_ = 0;
};

}  // namespace diskcat::testing
