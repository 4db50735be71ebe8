// The real trio on a pseudo-terminal, wired as main wires it.
#include "terminal/terminal_platform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "ansi_screen.h"
#include "pseudo_terminal.h"
#include "console/screen_model.h"

using namespace diskcat::terminal;

namespace diskcat {
namespace {

using namespace std::chrono_literals;
using testing::AnsiScreen;
using testing::PseudoTerminal;

TEST(TerminalPlatform, KeysArriveRawAndUnechoed) {
  PseudoTerminal pty(25, 80);
  TerminalPlatform terminal(pty.terminal_fd(), pty.terminal_fd());
  pty.ReadOutput();
  pty.Type("x\x1b[11~\x01");
  EXPECT_EQ(std::optional<std::uint8_t>('x'), terminal.keyboard().WaitKey(std::nullopt));
  EXPECT_EQ(std::optional<std::uint8_t>(0), terminal.keyboard().WaitKey(std::nullopt));
  EXPECT_EQ(std::optional<std::uint8_t>(1), terminal.keyboard().WaitKey(std::nullopt));
  EXPECT_EQ(std::nullopt, terminal.keyboard().WaitKey(terminal.clock().Now()));
  EXPECT_EQ("", pty.ReadOutput()) << "nothing echoed";
}

TEST(TerminalPlatform, CtrlCIsAKeyForARunningCommandOnly) {
  PseudoTerminal pty(25, 80);
  TerminalPlatform terminal(pty.terminal_fd(), pty.terminal_fd());
  pty.Type("\x03");
  EXPECT_EQ(std::optional<std::uint8_t>(3), terminal.keyboard().WaitKeyOrReady({}));
}

// Runs `body` in a child with the platform on `pty` and standard error into `errors`, types
// `keys` once the platform has taken the terminal over, and returns the child's wait status.
template <typename Body>
int StatusOfPlatformChild(PseudoTerminal& pty, int errors, const std::string& keys, Body body) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(errors, STDERR_FILENO);
    auto* terminal = new TerminalPlatform(pty.terminal_fd(), pty.terminal_fd());  // never destroyed
    terminal->SetEndingNote("the catalogue so far is in /work/dirz.udt");
    body(*terminal);
    ::_exit(99);
  }
  pty.ReadUntil("\x1b[2J");
  pty.Type(keys);
  int status = 0;
  EXPECT_EQ(child, ::waitpid(child, &status, 0));
  return status;
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[256];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(got));
  return bytes;
}

TEST(TerminalPlatform, CtrlCAtAPromptEndsTheRunAsSigintWithTheTerminalBackAndANote) {
  PseudoTerminal pty(25, 80);
  termios original{};
  ASSERT_EQ(0, ::tcgetattr(pty.terminal_fd(), &original));
  int errors[2];
  ASSERT_EQ(0, ::pipe2(errors, O_CLOEXEC));
  // Ahead of the keys typed before it, as a break is.
  const int status = StatusOfPlatformChild(pty, errors[1], "ab\x03", [](TerminalPlatform& terminal) {
    for (;;) terminal.keyboard().WaitKey(std::nullopt);
  });
  ::close(errors[1]);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(SIGINT, WTERMSIG(status));
  termios after{};
  ASSERT_EQ(0, ::tcgetattr(pty.terminal_fd(), &after));
  EXPECT_EQ(original.c_lflag, after.c_lflag);
  EXPECT_NE(pty.ReadOutput().find("\x1b[?25h"), std::string::npos) << "cursor shown again";
  EXPECT_EQ(ReadAll(errors[0]), "diskcat: interrupted; the catalogue so far is in /work/dirz.udt\n");
  ::close(errors[0]);
}

TEST(TerminalPlatform, CtrlZSuspendsWithTheTerminalBackAndContinuingRedraws) {
  PseudoTerminal pty(25, 80);
  termios original{};
  ASSERT_EQ(0, ::tcgetattr(pty.terminal_fd(), &original));
  const pid_t child = ::fork();
  if (child == 0) {
    TerminalPlatform terminal(pty.terminal_fd(), pty.terminal_fd());
    console::ScreenModel model;
    for (char ch : std::string("Insert diskette")) model.WriteChar(static_cast<std::uint8_t>(ch));
    terminal.display().Show(model);
    // The key after Ctrl-Z is read once the program goes on; its code is the exit status.
    ::_exit(terminal.keyboard().WaitKey(std::nullopt).value_or(0));
  }
  pty.ReadUntil("Insert diskette");
  pty.Type("\x1a");
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, WUNTRACED));
  ASSERT_TRUE(WIFSTOPPED(status));
  termios stopped{};
  ASSERT_EQ(0, ::tcgetattr(pty.terminal_fd(), &stopped));
  EXPECT_EQ(original.c_lflag, stopped.c_lflag) << "the terminal is given back while stopped";

  ::kill(child, SIGCONT);
  AnsiScreen redrawn(25, 80);
  redrawn.Feed(pty.ReadUntil("Insert diskette"));
  EXPECT_EQ("Insert diskette", redrawn.RowText(1).substr(0, 15));
  pty.Type("q");
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ('q', WEXITSTATUS(status)) << "Ctrl-Z is no key";
}

TEST(TerminalPlatform, DrawsTheModelAndRedrawsOnAResizeWhileWaitingForAKey) {
  PseudoTerminal pty(25, 80);
  TerminalPlatform terminal(pty.terminal_fd(), pty.terminal_fd());
  console::ScreenModel model;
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
  // The wake-up is waiting already: the handler ran inside raise().
  EXPECT_EQ(std::nullopt, terminal.keyboard().WaitKey(terminal.clock().Now()));
  AnsiScreen resized(24, 80);
  resized.Feed(pty.ReadOutput());
  EXPECT_TRUE(resized.Unexpected().empty());
  EXPECT_EQ(1, resized.Clears());
  EXPECT_EQ(24 * 80, resized.WrittenCells());
  EXPECT_EQ("Insert diskette", resized.RowText(1).substr(0, 15));

  terminal.Restore();
  // The model shows row 1 only: the shell goes on right below it, nothing scrolls.
  EXPECT_EQ("\x1b[0m\x1b[?25h\x1b[2;1H", pty.ReadOutput());
}

}  // namespace
}  // namespace diskcat
