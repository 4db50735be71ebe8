#pragma once
// The 80x25 text screen: the one truth for what the operator sees. It knows nothing of terminals;
// renderers draw it, tests read it.

#include <array>
#include <cstdint>
#include <string>

namespace diskcat::console {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

class ScreenModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kPrintRows = 24;  // scrolling never touches row 25
  static constexpr int kPastEdge = kColumns + 1;

  // Rows and columns are 1-based.
  const Cell& At(int row, int column) const { return cells_[Index(row, column)]; }
  // The 80 characters of a row, blanks included.
  std::string RowText(int row) const;
  // The row's text with trailing blanks removed.
  std::string TrimmedRow(int row) const;

  int CursorRow() const { return cursor_row_; }
  // 81 means past the right edge: the move to the next row is still pending.
  int CursorColumn() const { return cursor_column_; }
  bool CursorVisible() const { return cursor_visible_; }
  std::uint8_t Attribute() const { return attribute_; }

  void SetAttribute(std::uint8_t attribute) { attribute_ = attribute; }
  void SetCursor(int row, int column);
  void SetCursorVisible(bool visible);
  // Every cell blank with the current attribute; cursor home.
  void Clear();
  // Column 1 of the next row; from row 24 or 25, rows 1-24 scroll up and the cursor lands on row 24.
  void NewLine();
  // The next row in the same column, scrolling the print area as NewLine does.
  void LineFeed();
  // Writes one character at the cursor with the deferred move past column 80.
  void WriteChar(std::uint8_t ch);
  // Next tab stop (columns 9, 17, 25, ...), writing at least one blank.
  void Tab();
  // Cursor moves within the print area, used by the control codes 28-31.
  void MoveWithinPrintArea(int row_delta, int column_delta);
  void Backspace();

 private:
  static int Index(int row, int column) { return (row - 1) * kColumns + (column - 1); }
  void ScrollPrintArea();

  std::array<Cell, kRows * kColumns> cells_{};
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  bool cursor_visible_ = true;
  std::uint8_t attribute_ = 0x07;
};

// The attribute byte for a foreground (0-31) and background (0-15) colour number.
std::uint8_t AttributeFor(int foreground, int background);

}  // namespace diskcat::console
