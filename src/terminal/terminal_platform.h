#pragma once
// The real console platform on the process's own terminal: the session, the display, the
// keyboard and the clock, wired together. main checks the terminal, makes one of these, and
// hands display(), keyboard() and clock() to the console.

#include "terminal/byte_sink.h"
#include "terminal/resize_flag.h"
#include "terminal/steady_clock.h"
#include "terminal/terminal_check.h"
#include "terminal/terminal_display.h"
#include "terminal/terminal_keyboard.h"
#include "terminal/terminal_session.h"

namespace diskcat::terminal {

class TerminalPlatform {
 public:
  // Takes the terminal over (see TerminalSession); call CheckTerminal first.
  explicit TerminalPlatform(int in_fd = 0, int out_fd = 1);

  console::Display& display() { return display_; }
  console::Keyboard& keyboard() { return keyboard_; }
  console::Clock& clock() { return clock_; }
  // Gives the terminal back; also done on destruction, at exit and on an ending signal.
  void Restore() { session_.Restore(); }
  // See TerminalSession::SetEndingNote.
  void SetEndingNote(std::string_view note) { session_.SetEndingNote(note); }

 private:
  ResizeFlag resized_;
  SteadyClock clock_;
  FdSink out_;
  TerminalSession session_;
  TerminalDisplay display_;
  TerminalKeyboard keyboard_;
};

}  // namespace diskcat::terminal
