/*
 * Turns the cursor position and the screen's rows into short strings that tests can compare whole,
 * and fills the screen with numbered lines.
 */
#include "console_fixture.h"

namespace diskcat::testing {

std::string ConsoleTest::Cursor() const {
  return "row " + std::to_string(console.screen().CursorRow()) + " column " +
         std::to_string(console.screen().CursorColumn());
}

// Empty rows are skipped: "a" on row 1 and "b" on row 3 give "1:a | 3:b".
std::string ConsoleTest::NonBlankRows() const {
  std::string rows;
  for (int row = 1; row <= console::ScreenModel::kRows; ++row) {
    if (Row(row).empty()) continue;
    if (!rows.empty()) rows += " | ";
    rows += std::to_string(row) + ":" + Row(row);
  }
  return rows;
}

void ConsoleTest::FillRowsUpTo(int last_row) {
  console.ClearScreen();
  for (int row = 1; row <= last_row; ++row) console.PrintLine("line " + std::to_string(row));
}

}  // namespace diskcat::testing
