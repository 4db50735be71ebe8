/*
 * Draws the screen model on a terminal, sending only what changed since the last frame unless a
 * resize or the first draw calls for all of it. DrawFull sets the area that later partial draws
 * rely on.
 */
#include "services/terminal/terminal_display.h"

#include <utility>

#include "services/terminal/size_notice.h"

namespace diskcat {

TerminalDisplay::TerminalDisplay(ByteSink& out, std::function<TerminalSize()> size, ResizeFlag& resized)
    : out_(out), size_(std::move(size)), resized_(resized) {}

void TerminalDisplay::Show(const ScreenModel& screen) {
  Frame next = Frame::Of(screen);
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
}

void TerminalDisplay::Bell() { out_.Write("\a"); }

void TerminalDisplay::RedrawIfResized() {
  if (!resized_.TakeRaised()) return;
  // Before the first Show there is no frame to redraw, and that Show draws in full anyway.
  if (drawn_) {
    DrawFull(*drawn_);
  }
}

void TerminalDisplay::DrawFull(const Frame& frame) {
  TerminalSize size = size_();
  // Stored even when only the size notice fits, so a later resize can bring the frame back.
  drawn_ = frame;
  too_small_ = !LargeEnough(size);
  if (too_small_) {
    out_.Write(RenderSizeNotice(size));
    return;
  }
  area_ = DrawArea::ForTerminal(size.rows, size.columns);
  out_.Write(RenderFull(frame, area_));
}

}  // namespace diskcat
