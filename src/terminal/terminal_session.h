#pragma once
// Takes the terminal over for the run and gives it back on every way out: an explicit Restore,
// the end of the process (atexit), and the signals that end it (the ending signals and the crash
// signals), which restore and then end the process by the same signal. A stop from
// outside (SIGTSTP) gives the terminal back until the program continues; SIGWINCH and SIGCONT
// raise the resize flag for a full redraw. One session at a time.

#include <termios.h>

#include <cstddef>
#include <string_view>

#include "posix/failure.h"
#include "terminal/resize_flag.h"

namespace diskcat::terminal {

constexpr std::size_t kLongestEndingNote = 4200;

class TerminalSession {
 public:
  // Raw keys (no echo, no line editing, no signals from keys: Ctrl-C is a key), cursor hidden,
  // terminal cleared. Throws posix::Failure when `in_fd` is no terminal, std::logic_error
  // when another session is active.
  TerminalSession(int in_fd, int out_fd, ResizeFlag& resized);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Terminal modes as they were, colours reset, cursor shown on the line below what the screen
  // shows, signal handlers as they were. Only the first call does anything.
  void Restore();
  // A signal that ends the run writes "diskcat: interrupted; NOTE" (SIGINT) or "diskcat: ended
  // by a signal; NOTE" on standard error once the terminal is given back; cut to
  // kLongestEndingNote bytes. No line while no note is set.
  void SetEndingNote(std::string_view note);
  // How many rows from the top the drawn screen uses, for where the terminal is given back; the
  // whole screen until told.
  void SetUsedRows(int rows);
};

// The modes of the run, made from the terminal's own.
termios RawModeOf(const termios& original);

// Writes into `buffer` (at least kRestoreTextSize bytes) the bytes that give the terminal back
// after a screen whose first `used_rows` rows show something was drawn on a terminal of
// `terminal_rows` rows; returns their number. Async-signal-safe.
constexpr std::size_t kRestoreTextSize = 48;
std::size_t FormatRestoreText(char* buffer, int used_rows, int terminal_rows);

}  // namespace diskcat::terminal
