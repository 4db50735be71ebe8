#pragma once
// What the terminal shows, and the bytes that take it from one frame to the next.

#include <array>
#include <string>

#include "console/screen_model.h"

namespace diskcat::terminal {

// A copy of everything of a screen model that is visible.
struct Frame {
  std::array<console::Cell, console::ScreenModel::kRows * console::ScreenModel::kColumns> cells{};
  int cursor_row = 1;
  int cursor_column = 1;
  bool cursor_visible = false;

  static Frame Of(const console::ScreenModel& screen);
  const console::Cell& At(int row, int column) const { return cells[(row - 1) * console::ScreenModel::kColumns + column - 1]; }
  bool operator==(const Frame&) const = default;
};

// The part of the frame the terminal has room for, from its top-left corner.
struct DrawArea {
  int rows = console::ScreenModel::kRows;
  int columns = console::ScreenModel::kColumns;

  // The model's 80x25, cut to a smaller terminal.
  static DrawArea ForTerminal(int terminal_rows, int terminal_columns);
};

// Clears the terminal and draws every cell of the area, then the cursor.
std::string RenderFull(const Frame& frame, DrawArea area);

// Draws only the cells of the area that differ from `previous`, then the cursor when needed.
// Empty when nothing visible changed.
std::string RenderChanges(const Frame& previous, const Frame& next, DrawArea area);

}  // namespace diskcat::terminal
