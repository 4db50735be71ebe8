// The real trio on a pseudo-terminal, wired as main wires it.
#include "services/terminal/terminal_platform.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <chrono>
#include <csignal>

#include "ansi_screen.h"
#include "pseudo_terminal.h"
#include "services/screen_model.h"

namespace diskcat {
namespace {

using namespace std::chrono_literals;
using testing::AnsiScreen;
using testing::PseudoTerminal;

TEST(TerminalPlatform, KeysArriveRawAndUnechoedWithCtrlCAsAKey) {
  PseudoTerminal pty(25, 80);
  TerminalPlatform terminal(pty.terminal_fd(), pty.terminal_fd());
  pty.ReadOutput();
  pty.Type("x\x03\x1b[11~");
  EXPECT_EQ(std::optional<std::uint8_t>('x'), terminal.keyboard().WaitKey(std::nullopt));
  EXPECT_EQ(std::optional<std::uint8_t>(3), terminal.keyboard().WaitKey(std::nullopt));
  EXPECT_EQ(std::optional<std::uint8_t>(0), terminal.keyboard().WaitKey(std::nullopt));
  EXPECT_EQ(std::nullopt, terminal.keyboard().WaitKey(terminal.clock().Now() + 20ms));
  EXPECT_EQ("", pty.ReadOutput()) << "nothing echoed";
}

TEST(TerminalPlatform, DrawsTheModelAndRedrawsOnAResizeWhileWaitingForAKey) {
  PseudoTerminal pty(25, 80);
  TerminalPlatform terminal(pty.terminal_fd(), pty.terminal_fd());
  ScreenModel model;
  model.SetCursorVisible(false);
  model.SetAttribute(0x1E);
  for (char ch : std::string("Insert diskette")) model.WriteChar(static_cast<std::uint8_t>(ch));
  terminal.display().Show(model);
  AnsiScreen screen(25, 80);
  screen.Feed(pty.ReadOutput());
  EXPECT_EQ("Insert diskette", screen.RowText(1).substr(0, 15));
  EXPECT_EQ(44, screen.At(1, 1).background);

  winsize smaller{};
  smaller.ws_row = 24;
  smaller.ws_col = 80;
  ASSERT_EQ(0, ::ioctl(pty.terminal_fd(), TIOCSWINSZ, &smaller));
  ::raise(SIGWINCH);  // the test is not in the terminal's session, so the kernel does not send it
  EXPECT_EQ(std::nullopt, terminal.keyboard().WaitKey(terminal.clock().Now() + 50ms));
  AnsiScreen resized(24, 80);
  resized.Feed(pty.ReadOutput());
  EXPECT_TRUE(resized.Unexpected().empty());
  EXPECT_EQ(1, resized.Clears());
  EXPECT_EQ(24 * 80, resized.WrittenCells());
  EXPECT_EQ("Insert diskette", resized.RowText(1).substr(0, 15));

  terminal.Restore();
  EXPECT_EQ("\x1b[0m\x1b[?25h\x1b[24;1H\r\n", pty.ReadOutput());
}

}  // namespace
}  // namespace diskcat
