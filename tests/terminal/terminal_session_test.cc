/*
 * Drives a terminal session on a pseudo-terminal and judges it from the other end, by the
 * terminal's modes and the exact bytes that come out. Cases that end in Restore or in the
 * destructor run in the test's own process. Those that end or stop the process run in a forked
 * child, and the parent looks at the terminal after waitpid. Reading output uses it up, so several
 * tests drain the setup text first and then compare just what giving the terminal back wrote.
 */
#include "terminal/terminal_session.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "posix/failure.h"
#include "pseudo_terminal.h"

using namespace diskcat::terminal;

namespace diskcat {
namespace {

using testing::PseudoTerminal;

termios ModesOf(int fd) {
  termios modes{};
  EXPECT_EQ(0, ::tcgetattr(fd, &modes));
  return modes;
}

::testing::AssertionResult SameModes(const termios& expected, const termios& actual) {
  // Compared member by member, as a memcmp over the whole struct would also take in any padding.
  // The control characters are an array, so their bytes are compared in one go.
  if (expected.c_iflag != actual.c_iflag || expected.c_oflag != actual.c_oflag ||
      expected.c_cflag != actual.c_cflag || expected.c_lflag != actual.c_lflag ||
      std::memcmp(expected.c_cc, actual.c_cc, sizeof expected.c_cc) != 0) {
    return ::testing::AssertionFailure() << "terminal modes differ";
  }
  return ::testing::AssertionSuccess();
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test must come first: with a shorter text the subtraction would wrap round and
  // compare would throw std::out_of_range.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The restore text as a pseudo-terminal with its usual output modes passes it on.
std::string RestoreSeen(int drawn_rows) {
  // Fits only a screen that leaves no free row, so drawn_rows is also the terminal's last row and
  // a line feed has to scroll. That feed arrives as \r\n because the original modes, with ONLCR,
  // are back by the time it is written.
  return "\x1b[0m\x1b[?25h\x1b[" + std::to_string(drawn_rows) + ";1H\r\n";
}

TEST(TerminalSession, TakesTheTerminalOverAndGivesItBackAsItWas) {
  // Taller than the 25-row screen, so there is a free row 26 for the cursor and no line feed is
  // expected.
  PseudoTerminal pty(30, 100);
  termios original = ModesOf(pty.terminal_fd());
  ResizeFlag resized;
  TerminalSession session(pty.terminal_fd(), pty.terminal_fd(), resized);

  termios raw = ModesOf(pty.terminal_fd());
  EXPECT_EQ(0u, raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
  EXPECT_EQ(0u, raw.c_iflag & (IXON | ICRNL));
  std::string setup = pty.ReadOutput();
  EXPECT_NE(std::string::npos, setup.find("\x1b[?25l"));
  EXPECT_NE(std::string::npos, setup.find("\x1b[2J"));
  EXPECT_EQ(std::string::npos, setup.find("\x1b[?1049h")) << "no alternate screen";

  session.Restore();
  EXPECT_TRUE(SameModes(original, ModesOf(pty.terminal_fd())));
  EXPECT_EQ("\x1b[0m\x1b[?25h\x1b[26;1H", pty.ReadOutput()) << "the row below the screen, nothing scrolled";
  // A second Restore must write nothing, which also keeps the destructor quiet after an explicit
  // one.
  session.Restore();
  EXPECT_EQ("", pty.ReadOutput());
}

TEST(TerminalSession, CursorEndsBelowAShorterDrawnScreen) {
  // With 24 rows the screen's row 25 is never drawn: the cursor goes to row 24, not 26, and one
  // line scrolls.
  PseudoTerminal pty(24, 80);
  ResizeFlag resized;
  TerminalSession session(pty.terminal_fd(), pty.terminal_fd(), resized);
  pty.ReadOutput();
  session.Restore();
  EXPECT_EQ(RestoreSeen(24), pty.ReadOutput());
}

TEST(TerminalSession, DestructionRestores) {
  PseudoTerminal pty(25, 80);
  termios original = ModesOf(pty.terminal_fd());
  {
    // The inner scope ends the session while the pseudo-terminal is still open to be examined. The
    // flag is declared first so that it outlives the session that refers to it.
    ResizeFlag resized;
    TerminalSession session(pty.terminal_fd(), pty.terminal_fd(), resized);
  }
  EXPECT_TRUE(SameModes(original, ModesOf(pty.terminal_fd())));
  EXPECT_TRUE(EndsWith(pty.ReadOutput(), RestoreSeen(25)));
}

TEST(TerminalSession, OnlyOneAtATime) {
  PseudoTerminal pty(25, 80);
  ResizeFlag resized;
  TerminalSession session(pty.terminal_fd(), pty.terminal_fd(), resized);
  EXPECT_THROW(TerminalSession(pty.terminal_fd(), pty.terminal_fd(), resized), std::logic_error);
}

TEST(TerminalSession, NoTerminalNoSession) {
  int fds[2];
  // Neither end of a pipe is a terminal, so the constructor has to throw.
  ASSERT_EQ(0, ::pipe(fds));
  ResizeFlag resized;
  EXPECT_THROW(TerminalSession(fds[0], fds[1], resized), posix::Failure);
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(TerminalSession, WindowChangeRaisesTheResizeFlagWhileActive) {
  PseudoTerminal pty(25, 80);
  ResizeFlag resized;
  TerminalSession session(pty.terminal_fd(), pty.terminal_fd(), resized);
  ::raise(SIGWINCH);
  EXPECT_TRUE(resized.TakeRaised());
  // TakeRaised lowers the flag as it reads it, so one signal is reported once.
  EXPECT_FALSE(resized.TakeRaised());
  session.Restore();
  ::raise(SIGWINCH);  // back to the default: ignored
  EXPECT_FALSE(resized.TakeRaised());
}

// Runs `end` in a child that has taken the pseudo-terminal over; returns its wait status.
template <typename End>
int StatusOfChild(PseudoTerminal& pty, End end) {
  pid_t child = ::fork();
  if (child == 0) {
    // SIGQUIT and SIGABRT dump core by default; the zero limit keeps the test from leaving core
    // files.
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    // Both objects are leaked on purpose: no destructor can run, so a restored terminal proves
    // that the signal or exit path did the work.
    auto* resized = new ResizeFlag;
    new TerminalSession(pty.terminal_fd(), pty.terminal_fd(), *resized);  // never destroyed
    // Should not return. If it does, status 99 fails both kinds of caller, which expect either
    // death by a signal or exit status 0.
    end();
    ::_exit(99);
  }
  int status = 0;
  EXPECT_EQ(child, ::waitpid(child, &status, 0));
  return status;
}

TEST(TerminalSession, EndingSignalRestoresAndEndsByThatSignal) {
  // SIGABRT is also how an uncaught exception ends the program.
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT}) {
    PseudoTerminal pty(25, 80);
    termios original = ModesOf(pty.terminal_fd());
    int status = StatusOfChild(pty, [signal_number] { ::kill(::getpid(), signal_number); });
    // The child must really die by the signal, not exit with a code after cleaning up, so that its
    // parent sees the true cause. WTERMSIG has a meaning only once this holds.
    ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(signal_number);
    EXPECT_EQ(signal_number, WTERMSIG(status));
    EXPECT_TRUE(SameModes(original, ModesOf(pty.terminal_fd()))) << strsignal(signal_number);
    EXPECT_TRUE(EndsWith(pty.ReadOutput(), RestoreSeen(25))) << strsignal(signal_number);
  }
}

TEST(TerminalSession, ExitWithoutRestoreStillRestores) {
  PseudoTerminal pty(25, 80);
  termios original = ModesOf(pty.terminal_fd());
  // std::exit runs the exit handlers but does not destroy the leaked session, so the restore must
  // hang on process exit itself.
  int status = StatusOfChild(pty, [] { std::exit(0); });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_TRUE(SameModes(original, ModesOf(pty.terminal_fd())));
  EXPECT_TRUE(EndsWith(pty.ReadOutput(), RestoreSeen(25)));
}

TEST(TerminalSession, StopFromOutsideGivesTheTerminalBackUntilContinued) {
  PseudoTerminal pty(25, 80);
  termios original = ModesOf(pty.terminal_fd());
  pid_t child = ::fork();
  if (child == 0) {
    auto* resized = new ResizeFlag;
    new TerminalSession(pty.terminal_fd(), pty.terminal_fd(), *resized);
    for (;;) ::pause();
  }
  // Waits until the child has set up its screen; a stop sent earlier could reach it before it
  // holds the terminal.
  pty.ReadUntil("\x1b[2J");
  ::kill(child, SIGTSTP);
  int status = 0;
  // WUNTRACED makes waitpid return for a stopped child; without it the call would block, since the
  // child has not ended.
  ASSERT_EQ(child, ::waitpid(child, &status, WUNTRACED));
  EXPECT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(SameModes(original, ModesOf(pty.terminal_fd())));
  EXPECT_EQ(RestoreSeen(25), pty.ReadOutput());

  ::kill(child, SIGCONT);
  EXPECT_EQ("\x1b[?25l", pty.ReadUntil("\x1b[?25l"));  // written once the child has taken the terminal again
  EXPECT_TRUE(SameModes(RawModeOf(original), ModesOf(pty.terminal_fd())));

  ::kill(child, SIGTERM);
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(SameModes(original, ModesOf(pty.terminal_fd())));
}

TEST(TerminalSession, AForkedChildThatExitsLeavesTheTerminalAlone) {
  PseudoTerminal pty(25, 80);
  ResizeFlag resized;
  TerminalSession session(pty.terminal_fd(), pty.terminal_fd(), resized);
  pty.ReadOutput();
  termios raw = ModesOf(pty.terminal_fd());
  // The child inherits the session's state and its exit handling, yet the terminal still belongs
  // to the parent, so the child's exit must neither change modes nor write.
  pid_t child = ::fork();
  if (child == 0) std::exit(0);  // as a command start that failed before its exec might
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  EXPECT_TRUE(SameModes(raw, ModesOf(pty.terminal_fd())));
  EXPECT_EQ("", pty.ReadOutput());
}

struct RestoreCase {
  int used_rows;
  int terminal_rows;
  const char* text;
};

// The cursor goes to the row after the used ones, but no further than the last row; a line feed
// follows only when the used rows fill the terminal. So 17 of 25 gives row 18 and no feed, while
// 25 of 24 gives row 24 and a feed.
TEST(TerminalSession, TheTerminalIsGivenBackBelowWhatTheScreenShowsScrollingOnlyWhenItIsFull) {
  const RestoreCase cases[] = {
      {17, 25, "\x1b[0m\x1b[?25h\x1b[18;1H"},     // a report ending on row 17 stays where it is
      {0, 25, "\x1b[0m\x1b[?25h\x1b[1;1H"},       // nothing shown
      {24, 25, "\x1b[0m\x1b[?25h\x1b[25;1H"},     // the last row is free
      {25, 25, "\x1b[0m\x1b[?25h\x1b[25;1H\n"},  // no row below: one line scrolls
      {25, 24, "\x1b[0m\x1b[?25h\x1b[24;1H\n"},  // row 25 not drawn on a 24-row terminal
      {25, 40, "\x1b[0m\x1b[?25h\x1b[26;1H"},
      {9999, 9999, "\x1b[0m\x1b[?25h\x1b[9999;1H\n"},  // the longest text fits its buffer
  };
  for (const RestoreCase& c : cases) {
    char buffer[kRestoreTextSize];
    // The text is taken by its returned length, so the test does not rely on a terminating NUL.
    const std::size_t length = FormatRestoreText(buffer, c.used_rows, c.terminal_rows);
    EXPECT_EQ(c.text, std::string(buffer, length)) << c.used_rows << " of " << c.terminal_rows;
  }
}

}  // namespace
}  // namespace diskcat
