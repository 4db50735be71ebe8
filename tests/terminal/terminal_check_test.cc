/*
 * Checks what CheckTerminal answers for an input and an output descriptor: nothing for a terminal
 * of at least 80x24, otherwise the whole message for the user. Pseudo-terminals of chosen sizes
 * play the terminal, and a pipe plays a redirected stream. The messages are compared in full, so a
 * change of wording has to be made here too.
 */
#include "terminal/terminal_check.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "pseudo_terminal.h"

using namespace diskcat::terminal;

namespace diskcat {
namespace {

TEST(CheckTerminal, SizesOfATerminal) {
  struct Case {
    int rows, columns;
    std::optional<std::string> message;
  } cases[] = {
      {24, 80, std::nullopt},
      {25, 80, std::nullopt},
      {50, 200, std::nullopt},
      {20, 70, "diskcat: needs an interactive terminal of at least 80x24 (this one is 70x20)"},
      {30, 79, "diskcat: needs an interactive terminal of at least 80x24 (this one is 79x30)"},
      {23, 132, "diskcat: needs an interactive terminal of at least 80x24 (this one is 132x23)"},
  };
  for (const Case& c : cases) {
    // Rows come first here but columns first in the message: {20, 70} reads as 70x20.
    testing::PseudoTerminal pty(c.rows, c.columns);
    EXPECT_EQ(c.message, CheckTerminal(pty.terminal_fd(), pty.terminal_fd())) << c.columns << "x" << c.rows;
  }
}

TEST(CheckTerminal, TerminalThatDoesNotTellItsSize) {
  testing::PseudoTerminal pty(0, 0);
  EXPECT_EQ("diskcat: needs an interactive terminal of at least 80x24 (this one does not tell its size)",
            CheckTerminal(pty.terminal_fd(), pty.terminal_fd()));
}

TEST(CheckTerminal, RedirectedInputOrOutput) {
  testing::PseudoTerminal pty(25, 80);
  int fds[2];
  ASSERT_EQ(0, ::pipe(fds));
  const std::string message =
      "diskcat: needs an interactive terminal of at least 80x24 (standard input and output must both be a terminal)";
  // One side is redirected at a time, so checking only one of them would fail.
  EXPECT_EQ(message, CheckTerminal(fds[0], pty.terminal_fd()));
  EXPECT_EQ(message, CheckTerminal(pty.terminal_fd(), fds[1]));
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace diskcat
