/*
 * Keeps the cells, cursor and current attribute that the writing methods share. A character
 * written in column 80 leaves the cursor at 81, and the wrap waits for the next character, so a
 * full line does not scroll early. Scrolling goes through NewLine, which also brings a cursor on
 * row 25 back to row 24.
 */
#include "console/screen_model.h"

#include <algorithm>

namespace diskcat::console {

std::uint8_t AttributeFor(int foreground, int background) {
  // Foreground 30 on background 1 gives 0x10 | 14 = 0x1E; as 30 is at least 16, the top bit is set
  // too: 0x9E.
  std::uint8_t attribute = static_cast<std::uint8_t>((background % 8) << 4 | (foreground % 16));
  if (foreground >= 16) attribute |= 0x80;
  return attribute;
}

std::string ScreenModel::RowText(int row) const {
  std::string text(kColumns, ' ');
  for (int column = 1; column <= kColumns; ++column) text[column - 1] = static_cast<char>(At(row, column).ch);
  return text;
}

std::string ScreenModel::TrimmedRow(int row) const {
  std::string text = RowText(row);
  // In a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void ScreenModel::SetCursor(int row, int column) {
  cursor_row_ = std::clamp(row, 1, kRows);
  cursor_column_ = std::clamp(column, 1, kPastEdge);
}

void ScreenModel::SetCursorVisible(bool visible) {
  cursor_visible_ = visible;
}

void ScreenModel::Clear() {
  cells_.fill(Cell{' ', attribute_});
  cursor_row_ = 1;
  cursor_column_ = 1;
}

void ScreenModel::ScrollPrintArea() {
  auto print_end = cells_.begin() + kPrintRows * kColumns;
  std::copy(cells_.begin() + kColumns, print_end, cells_.begin());
  std::fill(print_end - kColumns, print_end, Cell{' ', attribute_});
}

void ScreenModel::NewLine() {
  if (cursor_row_ >= kPrintRows) {
    ScrollPrintArea();
    cursor_row_ = kPrintRows;
  } else {
    ++cursor_row_;
  }
  cursor_column_ = 1;
}

void ScreenModel::LineFeed() {
  const int column = cursor_column_;
  NewLine();
  cursor_column_ = column;
}

void ScreenModel::WriteChar(std::uint8_t ch) {
  if (cursor_column_ == kPastEdge) NewLine();
  cells_[Index(cursor_row_, cursor_column_)] = Cell{ch, attribute_};
  ++cursor_column_;
}

void ScreenModel::Tab() {
  // From column 9 this writes eight blanks, up to 17; from a pending 81 the first blank wraps and
  // the tab ends at column 9 of the next row.
  do {
    WriteChar(' ');
  } while ((cursor_column_ - 1) % 8 != 0 && cursor_column_ != kPastEdge);
}

void ScreenModel::MoveWithinPrintArea(int row_delta, int column_delta) {
  if (row_delta != 0) cursor_row_ = std::clamp(cursor_row_ + row_delta, 1, kPrintRows);  // sideways keeps row 25
  // A pending 81 counts as 80 first, so one step left lands on 79.
  cursor_column_ = std::clamp(std::min(cursor_column_, kColumns) + column_delta, 1, kColumns);
}

void ScreenModel::Backspace() {
  cursor_column_ = std::max(1, cursor_column_ - 1);
}

}  // namespace diskcat::console
