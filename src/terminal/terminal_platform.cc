#include "terminal/terminal_platform.h"

namespace diskcat::terminal {
namespace {

// Too small or unknown sizes still draw: the display cuts the screen to what fits.
TerminalSize SizeOf(int fd) { return QueryTerminalSize(fd).value_or(TerminalSize{console::ScreenModel::kRows, console::ScreenModel::kColumns}); }

}  // namespace

TerminalPlatform::TerminalPlatform(int in_fd, int out_fd)
    : out_(out_fd),
      session_(in_fd, out_fd, resized_),
      display_(out_, [out_fd] { return SizeOf(out_fd); }, resized_,
               [this](int used_rows) { session_.SetUsedRows(used_rows); }),
      keyboard_(in_fd, clock_) {
  // A resize while the program waits for a key redraws at once, not at the next key.
  keyboard_.WatchWakeFd(resized_.WakeFd(), [this] { display_.RedrawIfResized(); });
}

}  // namespace diskcat::terminal
