/*
 * Show sends differences while the remembered frame and area still hold; without a frame, or after
 * a resize, DrawFull asks the size anew and picks the screen or the notice. Show and
 * RedrawIfResized take the same resize flag, so whichever comes first does the redraw.
 */
#include "terminal/terminal_display.h"

#include <utility>

#include "terminal/size_notice.h"

namespace diskcat::terminal {

namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kBackgroundBits = 0x70;

// The last row within `area` where a cell shows a glyph or a background colour; 0 for none.
int LastUsedRow(const Frame& frame, DrawArea area) {
  for (int row = area.rows; row >= 1; --row) {
    for (int column = 1; column <= area.columns; ++column) {
      const console::Cell& cell = frame.At(row, column);
      // Foreground and blink bits alone show nothing on a space: attribute 0x07 leaves the row
      // unused, 0x17 counts.
      if ((cell.ch != kBlank && cell.ch != 0) || (cell.attr & kBackgroundBits) != 0) return row;
    }
  }
  return 0;
}

}  // namespace

TerminalDisplay::TerminalDisplay(ByteSink& out, std::function<TerminalSize()> size, ResizeFlag& resized,
                                 std::function<void(int used_rows)> on_drawn)
    : out_(out), size_(std::move(size)), resized_(resized), on_drawn_(std::move(on_drawn)) {}

void TerminalDisplay::TellUsedRows(int rows) {
  if (on_drawn_) on_drawn_(rows);
}

void TerminalDisplay::Show(const console::ScreenModel& screen) {
  Frame next = Frame::Of(screen);
  // The flag is taken first, even with no frame drawn; otherwise a raise left standing would cause
  // a second full drawing.
  if (resized_.TakeRaised() || !drawn_) {
    DrawFull(next);
    return;
  }
  if (too_small_) {
    // Kept for the redraw once the terminal is large enough again.
    drawn_ = next;
    return;
  }
  std::string changes = RenderChanges(*drawn_, next, area_);
  drawn_ = next;
  if (!changes.empty()) out_.Write(changes);
  TellUsedRows(LastUsedRow(next, area_));
}

void TerminalDisplay::Bell() { out_.Write("\a"); }

void TerminalDisplay::RedrawIfResized() {
  if (!resized_.TakeRaised()) return;
  // With no frame the raise can be dropped, as the next Show draws in full anyway.
  if (drawn_) {
    DrawFull(*drawn_);
  }
}

void TerminalDisplay::DrawFull(const Frame& frame) {
  TerminalSize size = size_();
  drawn_ = frame;
  too_small_ = !LargeEnough(size);
  if (too_small_) {
    out_.Write(RenderSizeNotice(size));
    // The notice counts as filling the terminal, so the session puts the cursor below its last row
    // on restoring.
    TellUsedRows(size.rows);
    return;
  }
  area_ = DrawArea::ForTerminal(size.rows, size.columns);
  out_.Write(RenderFull(frame, area_));
  TellUsedRows(LastUsedRow(frame, area_));
}

}  // namespace diskcat::terminal
