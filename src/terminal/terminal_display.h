#pragma once
// Draws the screen model on a terminal with ANSI/xterm sequences, in the terminal's top-left
// corner. It keeps the frame it drew last and sends only what changed; after a resize it draws
// everything again. A terminal smaller than 80x24 gets a notice asking for a larger one instead
// of a cut screen, until a resize makes it large enough. It never uses the alternate screen, so
// the last screen stays when the program ends.

#include <functional>
#include <optional>

#include "console/platform.h"
#include "terminal/byte_sink.h"
#include "terminal/frame.h"
#include "terminal/resize_flag.h"
#include "terminal/terminal_size.h"

namespace diskcat::terminal {

class TerminalDisplay : public console::Display {
 public:
  // `size` is asked before the first drawing and after every resize. `on_drawn`, when given, is
  // told after each drawing how many rows from the top now show something.
  TerminalDisplay(ByteSink& out, std::function<TerminalSize()> size, ResizeFlag& resized,
                  std::function<void(int used_rows)> on_drawn = {});

  void Show(const console::ScreenModel& screen) override;
  void Bell() override;

  // Draws the last frame again in full if the terminal was resized since it was drawn; for the
  // keyboard to call while the program waits.
  void RedrawIfResized();
  // The next Show draws everything, for when something else may have written on the terminal.
  void Invalidate() { drawn_.reset(); }

 private:
  void DrawFull(const Frame& frame);
  void TellUsedRows(int rows);

  ByteSink& out_;
  std::function<TerminalSize()> size_;
  ResizeFlag& resized_;
  std::function<void(int)> on_drawn_;
  DrawArea area_;
  std::optional<Frame> drawn_;
  bool too_small_ = false;
};

}  // namespace diskcat::terminal
