#pragma once
// A pseudo-terminal for tests of code that wants a real terminal: the test plays the terminal
// emulator on the controller side.

#include <string>

namespace diskcat::testing {

class PseudoTerminal {
 public:
  PseudoTerminal(int rows, int columns);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The side the program uses as its terminal.
  int terminal_fd() const { return terminal_fd_; }
  // What the program wrote, collected until nothing more comes for a moment.
  std::string ReadOutput();
  // Bytes as if typed on the terminal's keyboard.
  void Type(const std::string& bytes);

 private:
  int controller_fd_ = -1;
  int terminal_fd_ = -1;
};

}  // namespace diskcat::testing
