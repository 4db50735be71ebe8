/*
 * Tests how TerminalKeyboard waits on a descriptor and hands out decoded keys, with a pipe in the
 * terminal's place. Tests about order alone use StillClock, where time passes only when the test
 * moves it; those that have to wait use SteadyClock. Where bytes must arrive during a wait, a
 * second thread holds them back with WaitUntilSleeping until the waiting thread is asleep, so no
 * pause has to be guessed.
 */
#include "terminal/terminal_keyboard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "terminal/resize_flag.h"
#include "terminal/steady_clock.h"

using namespace diskcat::terminal;

namespace diskcat {
namespace {

using namespace std::chrono_literals;

// A clock that stands still unless the test moves it.
class StillClock : public console::Clock {
 public:
  Duration Now() override { return now; }
  Duration now = 1h;
};

class Pipe {
 public:
  Pipe() { EXPECT_EQ(0, ::pipe2(fds_, O_CLOEXEC)); }
  ~Pipe() {
    ::close(fds_[0]);
    CloseWriteEnd();
  }
  int read_fd() const { return fds_[0]; }
  void Type(std::string_view bytes) { ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::write(fds_[1], bytes.data(), bytes.size())); }
  void CloseWriteEnd() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    // Marks the end as closed, so the destructor doesn't close the number again after it may have
    // gone to another file.
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

// Returns once the thread `tid` of this process sleeps, which in these tests means it waits in
// the keyboard's poll: what a typist thread waits for before typing "later".
void WaitUntilSleeping(pid_t tid) {
  const std::string stat = "/proc/self/task/" + std::to_string(tid) + "/stat";
  for (;;) {
    // The file is opened anew each round, to read the state of that moment.
    std::ifstream in(stat);
    std::string line;
    std::getline(in, line);
    // The state follows the command name in parentheses, which may hold blanks.
    const std::size_t end_of_name = line.rfind(')');
    // In "4711 (my test) S 4700" the text right after the last ')' is " S ", an interruptible
    // sleep. Searching from the back also copes with a name that contains a ')'.
    if (end_of_name != std::string::npos && line.compare(end_of_name + 1, 3, " S ") == 0) return;
    std::this_thread::yield();
  }
}

TEST(TerminalKeyboard, HandsOutABurstOfKeysOneAtATime) {
  Pipe terminal;
  StillClock clock;
  TerminalKeyboard keyboard(terminal.read_fd(), clock);
  // Five bytes make three keys. Waiting without a deadline is fine as long as a key is left; the
  // last call passes the current time, since it would otherwise block for good.
  terminal.Type("y\x1b[A\r");
  EXPECT_EQ(std::optional<std::uint8_t>('y'), keyboard.WaitKey(std::nullopt));
  EXPECT_EQ(std::optional<std::uint8_t>(0), keyboard.WaitKey(std::nullopt));
  EXPECT_EQ(std::optional<std::uint8_t>(13), keyboard.WaitKey(std::nullopt));
  EXPECT_EQ(std::nullopt, keyboard.WaitKey(clock.now));
}

TEST(TerminalKeyboard, AKeyWaitingAtThePassedDeadlineStillCounts) {
  Pipe terminal;
  StillClock clock;
  TerminalKeyboard keyboard(terminal.read_fd(), clock);
  terminal.Type("c");
  // The deadline is already a second past, so the input has to be looked at before the wait gives
  // up.
  EXPECT_EQ(std::optional<std::uint8_t>('c'), keyboard.WaitKey(clock.now - 1s));
}

TEST(TerminalKeyboard, DeadlineOnTheRealClockEndsTheWait) {
  Pipe terminal;
  SteadyClock clock;
  TerminalKeyboard keyboard(terminal.read_fd(), clock);
  auto deadline = clock.Now() + 30ms;
  EXPECT_EQ(std::nullopt, keyboard.WaitKey(deadline));
  EXPECT_GE(clock.Now(), deadline);
}

TEST(TerminalKeyboard, LoneEscapeBecomesTheEscapeKeyAfterTheShortWait) {
  Pipe terminal;
  SteadyClock clock;
  TerminalKeyboard keyboard(terminal.read_fd(), clock);
  terminal.Type("\x1b");
  // Taken before the keyboard reads the byte, so the time measured can't be shorter than the
  // keyboard's own wait.
  auto typed = clock.Now();
  EXPECT_EQ(std::optional<std::uint8_t>(27), keyboard.WaitKey(std::nullopt));
  EXPECT_GE(clock.Now() - typed, TerminalKeyboard::kEscapeWait);
}

TEST(TerminalKeyboard, EscapeSequenceSplitAcrossReadsIsOneKey) {
  Pipe terminal;
  SteadyClock clock;
  // The longer escape wait of 2s keeps a slow second thread from having the first half settled as
  // a broken key.
  TerminalKeyboard keyboard(terminal.read_fd(), clock, 2s);
  terminal.Type("\x1b[1;");
  // The capture is evaluated here, in the thread that will call WaitKey; gettid inside the body
  // would name the new thread instead.
  std::thread rest([&terminal, waiter = ::gettid()] {
    WaitUntilSleeping(waiter);
    terminal.Type("5Cz");
  });
  EXPECT_EQ(std::optional<std::uint8_t>(0), keyboard.WaitKey(std::nullopt));
  EXPECT_EQ(std::optional<std::uint8_t>('z'), keyboard.WaitKey(std::nullopt));
  rest.join();
}

TEST(TerminalKeyboard, EscapeWaitingWhenTheDeadlinePassesIsKeptForLater) {
  Pipe terminal;
  StillClock clock;
  TerminalKeyboard keyboard(terminal.read_fd(), clock);
  terminal.Type("\x1b");
  // The deadline passes while the escape is still undecided: it may be neither handed out early
  // nor lost.
  EXPECT_EQ(std::nullopt, keyboard.WaitKey(clock.now));
  // The clock stood still since the byte was read, so this step is exactly the wait that turns it
  // into the escape key.
  clock.now += TerminalKeyboard::kEscapeWait;
  EXPECT_EQ(std::optional<std::uint8_t>(27), keyboard.WaitKey(clock.now));
}

TEST(TerminalKeyboard, WaitsWithoutLimitForAKeyTypedLater) {
  Pipe terminal;
  SteadyClock clock;
  TerminalKeyboard keyboard(terminal.read_fd(), clock);
  std::thread typist([&terminal, waiter = ::gettid()] {
    WaitUntilSleeping(waiter);
    terminal.Type("\xc3\xa9");
  });
  EXPECT_EQ(std::optional<std::uint8_t>(0x82), keyboard.WaitKey(std::nullopt));
  typist.join();
}

TEST(TerminalKeyboard, WakeFdRunsItsHandlerAndTheWaitGoesOn) {
  Pipe terminal;
  SteadyClock clock;
  ResizeFlag resized;
  TerminalKeyboard keyboard(terminal.read_fd(), clock);
  // Atomic because the handler counts in the waiting thread while the events thread reads the
  // count.
  std::atomic<int> redraws{0};
  // Counts only runs that find the flag raised, so one Raise must give exactly 1 at the end.
  keyboard.WatchWakeFd(resized.WakeFd(), [&] { redraws += resized.TakeRaised() ? 1 : 0; });
  std::thread events([&, waiter = ::gettid()] {
    WaitUntilSleeping(waiter);
    resized.Raise();
    // Asleep again only after the wake-up was handled and the wait went on.
    while (redraws.load() == 0) std::this_thread::yield();
    WaitUntilSleeping(waiter);
    terminal.Type("k");
  });
  EXPECT_EQ(std::optional<std::uint8_t>('k'), keyboard.WaitKey(std::nullopt));
  events.join();
  EXPECT_EQ(1, redraws);
}

TEST(TerminalKeyboard, EndOfInputIsReportedOnceAndEndsEveryWait) {
  Pipe terminal;
  StillClock clock;
  TerminalKeyboard keyboard(terminal.read_fd(), clock);
  int ends = 0;
  keyboard.OnEndOfInput([&ends] { ++ends; });
  terminal.Type("q");
  // The key is in the pipe before its end is closed, so it must still come out ahead of the end of
  // input.
  terminal.CloseWriteEnd();
  EXPECT_EQ(std::optional<std::uint8_t>('q'), keyboard.WaitKey(std::nullopt));
  EXPECT_EQ(std::nullopt, keyboard.WaitKey(std::nullopt));
  // Without a deadline this would hang if the keyboard waited again after the end; the count below
  // shows that the handler isn't called a second time.
  EXPECT_EQ(std::nullopt, keyboard.WaitKey(std::nullopt));
  EXPECT_EQ(1, ends);
}

}  // namespace
}  // namespace diskcat
