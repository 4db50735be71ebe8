#pragma once
// A pseudo-terminal for tests of code that wants a real terminal: the test plays the terminal
// emulator on the controller side.

#include <string>
#include <string_view>

namespace diskcat::testing {

class PseudoTerminal {
 public:
  PseudoTerminal(int rows, int columns);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The side the program uses as its terminal.
  int terminal_fd() const { return terminal_fd_; }
  // Everything the program has written so far: a mark written after it on the program's side
  // comes through behind it, and the reading ends there.
  std::string ReadOutput();
  // What the program writes up to and including `end`, for output that another process or a
  // signal handler writes at a moment of its own.
  std::string ReadUntil(std::string_view end);
  // Bytes as if typed on the terminal's keyboard.
  void Type(const std::string& bytes);

 private:
  int controller_fd_ = -1;
  int terminal_fd_ = -1;
  std::string unread_;
};

}  // namespace diskcat::testing
