#include "terminal/frame.h"

#include <algorithm>
#include <optional>

#include "text/code_page_437.h"
#include "terminal/sgr.h"

namespace diskcat::terminal {
namespace {

std::string CursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// Writes cells, moving the terminal cursor and changing colours only when it has to. It starts
// knowing nothing of the terminal's state, so each frame stands on its own.
class Painter {
 public:
  explicit Painter(DrawArea area) : area_(area) {}

  void Paint(int row, int column, const console::Cell& cell) {
    if (row != row_ || column != column_) out_ += CursorTo(row, column);
    if (attribute_ != cell.attr) out_ += SgrFor(cell.attr);
    attribute_ = cell.attr;
    out_ += text::Cp437Glyph(cell.ch);
    row_ = row;
    // Nothing is painted right of the area, so after its last column the next cell is on another
    // row and placed explicitly: how a terminal wraps at its edge never matters.
    column_ = column + 1;
  }

  void PlaceCursor(const Frame& frame) {
    if (!frame.cursor_visible) {
      out_ += "\x1b[?25l";
      return;
    }
    // Column 81 (the pending move to the next row) shows at the edge.
    int row = std::min(frame.cursor_row, area_.rows);
    int column = std::min({frame.cursor_column, console::ScreenModel::kColumns, area_.columns});
    out_ += CursorTo(row, column) + "\x1b[?25h";
    row_ = row;
    column_ = column;
  }

  void Append(std::string_view bytes) { out_ += bytes; }
  bool Empty() const { return out_.empty(); }
  std::string Take() { return std::move(out_); }

 private:
  DrawArea area_;
  std::string out_;
  int row_ = 0;  // 0: not known
  int column_ = 0;
  std::optional<std::uint8_t> attribute_;
};

}  // namespace

Frame Frame::Of(const console::ScreenModel& screen) {
  Frame frame;
  for (int row = 1; row <= console::ScreenModel::kRows; ++row) {
    for (int column = 1; column <= console::ScreenModel::kColumns; ++column) {
      frame.cells[(row - 1) * console::ScreenModel::kColumns + column - 1] = screen.At(row, column);
    }
  }
  frame.cursor_row = screen.CursorRow();
  frame.cursor_column = screen.CursorColumn();
  frame.cursor_visible = screen.CursorVisible();
  return frame;
}

DrawArea DrawArea::ForTerminal(int terminal_rows, int terminal_columns) {
  return DrawArea{std::clamp(terminal_rows, 1, console::ScreenModel::kRows),
                  std::clamp(terminal_columns, 1, console::ScreenModel::kColumns)};
}

std::string RenderFull(const Frame& frame, DrawArea area) {
  Painter painter(area);
  // Whatever the terminal held outside the area (after a resize, a reflow) goes too.
  painter.Append("\x1b[0m\x1b[2J");
  for (int row = 1; row <= area.rows; ++row) {
    for (int column = 1; column <= area.columns; ++column) painter.Paint(row, column, frame.At(row, column));
  }
  painter.PlaceCursor(frame);
  return painter.Take();
}

std::string RenderChanges(const Frame& previous, const Frame& next, DrawArea area) {
  Painter painter(area);
  for (int row = 1; row <= area.rows; ++row) {
    for (int column = 1; column <= area.columns; ++column) {
      if (!(next.At(row, column) == previous.At(row, column))) painter.Paint(row, column, next.At(row, column));
    }
  }
  bool cursor_moved = next.cursor_row != previous.cursor_row || next.cursor_column != previous.cursor_column;
  bool shown_cursor_displaced = next.cursor_visible && (!painter.Empty() || cursor_moved);
  if (next.cursor_visible != previous.cursor_visible || shown_cursor_displaced) painter.PlaceCursor(next);
  return painter.Take();
}

}  // namespace diskcat::terminal
