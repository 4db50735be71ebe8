// ReadKey's type-ahead and Pause in virtual time: the tick count, the wait between one tick less
// and the full count, and keys that end a pause early.

#include <chrono>
#include <string>

#include "console_fixture.h"

namespace diskcat::testing {
namespace {

using namespace std::chrono_literals;
using KeysAndPauseTest = ConsoleTest;

// One tick is about 54.9 ms.
constexpr std::chrono::duration<double> kTick{1.0 / 18.2};

// The virtual time a call took, in ticks of the 18.2 Hz timer.
template <typename F>
double TicksTaken(fakes::FakeClock& clock, F&& call) {
  const auto start = clock.Now();
  call();
  // Dividing one duration by another gives a plain number of ticks. It is taken from the fake
  // clock, so the speed of the machine does not enter into it.
  return std::chrono::duration<double>(clock.Now() - start) / kTick;
}

TEST_F(KeysAndPauseTest, ReadKeyReturnsWaitingKeysOldestFirst) {
  keyboard.PressAt(1s, 'a');
  keyboard.PressAt(2s, 'b');
  keyboard.Press("c");
  // By 5 s both timed keys are due, so all three can be read without the clock moving.
  clock.Set(5s);
  std::string keys;
  for (int i = 0; i < 3; ++i) keys += console.ReadKey();
  EXPECT_EQ(keys, "abc");
  EXPECT_EQ(clock.Now(), 5s) << "waiting keys are returned without waiting";
}

TEST_F(KeysAndPauseTest, ReadKeyGivesEveryCodeAsOneCharacter) {
  // The length is given because the first key is code 0, at which a plain literal would end. Codes
  // 3 and 27 must come through like any other key.
  keyboard.Press(std::string("\0\x03\x1b\r\x82", 5));
  std::string keys;
  for (int i = 0; i < 5; ++i) keys += console.ReadKey();
  EXPECT_EQ(keys, std::string("\0\x03\x1b\r\x82", 5));
}

// The key is already waiting, so this also shows that ReadKey updates the display when it has no
// need to wait.
TEST_F(KeysAndPauseTest, ReadKeyShowsTheScreenFirstAndKeepsTheCursorHidden) {
  console.PrintLine("Press C");
  keyboard.Press("c");
  console.ReadKey();
  EXPECT_EQ(display.last().TrimmedRow(1), "Press C");
  EXPECT_FALSE(display.last().CursorVisible());
  EXPECT_FALSE(console.screen().CursorVisible());
}

struct TickCase {
  int seconds;
  long ticks;
};

TEST_F(KeysAndPauseTest, PauseLengthIs18TicksASecondPlusAFifthRounded) {
  // The count is 18 * seconds plus seconds / 5 rounded to the nearest whole: 2 seconds give 36 +
  // 0.4, so 36; 3 give 54 + 0.6, so 55; 13 give 234 + 2.6, so 237. Whole seconds never produce an
  // exact half.
  const TickCase cases[] = {{0, 0}, {1, 18}, {2, 36}, {3, 55}, {4, 73}, {5, 91}, {8, 146}, {10, 182}, {13, 237}};
  for (const TickCase& c : cases) EXPECT_EQ(runtime::Console::TicksFor(c.seconds), c.ticks) << c.seconds << " seconds";
}

TEST_F(KeysAndPauseTest, PauseWaitsBetweenOneTickLessAndTheFullCount) {
  // The starts fall at different points within a tick, 54 ms being just short of a whole one. A
  // pause begun partway through a tick may be shorter than its full count, but by less than one
  // tick; the 1e-6 allows for floating-point rounding.
  const std::chrono::nanoseconds starts[] = {0ns, 1ns, 20ms, 54ms, 1s, 12345678901ns};
  for (auto start : starts) {
    clock.Set(start);
    const double two = TicksTaken(clock, [&] { console.Pause(2); });
    EXPECT_GT(two, 35.0 - 1e-6) << "Pause(2) from " << start.count() << " ns";
    EXPECT_LE(two, 36.0 + 1e-6) << "Pause(2) from " << start.count() << " ns";
    // This pause starts wherever the previous one ended, without resetting the clock.
    const double three = TicksTaken(clock, [&] { console.Pause(3); });
    EXPECT_GT(three, 54.0 - 1e-6) << "Pause(3) after Pause(2) from " << start.count() << " ns";
    EXPECT_LE(three, 55.0 + 1e-6) << "Pause(3) after Pause(2) from " << start.count() << " ns";
  }
}

// The pause stops at the moment of the key, not at the next tick, and leaves the key unread, so
// ReadKey returns it with no further wait.
TEST_F(KeysAndPauseTest, AKeyDuringThePauseEndsItAtOnceAndIsTheNextKeyRead) {
  keyboard.PressAt(1s, 'C');
  console.Pause(2);
  EXPECT_EQ(clock.Now(), 1s);
  EXPECT_EQ(console.ReadKey(), "C");
  EXPECT_EQ(clock.Now(), 1s);
}

// At 3 s the key from 1 s is already waiting, and only a key that arrives during the pause may end
// it.
TEST_F(KeysAndPauseTest, KeysWaitingBeforeThePauseDoNotShortenIt) {
  keyboard.PressAt(1s, 'a');
  clock.Set(3s);
  const double ticks = TicksTaken(clock, [&] { console.Pause(2); });
  EXPECT_GT(ticks, 35.0 - 1e-6);
  EXPECT_EQ(console.ReadKey(), "a") << "the waiting key is kept for ReadKey";
}

// Pause(2) lasts at most 36 ticks, about 1.98 s, so from 3 s it would run to nearly 5 s; b cuts it
// short at 4 s.
TEST_F(KeysAndPauseTest, AKeyThatEndsAPauseComesAfterTheKeysThatWereWaiting) {
  keyboard.PressAt(1s, 'a');
  keyboard.PressAt(4s, 'b');
  clock.Set(3s);
  console.Pause(2);
  EXPECT_EQ(clock.Now(), 4s);
  std::string keys = console.ReadKey();
  keys += console.ReadKey();
  EXPECT_EQ(keys, "ab");
}

// The x is still unread when the second pause starts at 1 s, yet it does not end that pause; y
// does, at 2 s.
TEST_F(KeysAndPauseTest, OnlyTheFirstKeyEndsThePauseTheNextEndsTheFollowingPause) {
  keyboard.PressAt(1s, 'x');
  keyboard.PressAt(2s, 'y');
  console.Pause(3);
  EXPECT_EQ(clock.Now(), 1s);
  console.Pause(3);
  EXPECT_EQ(clock.Now(), 2s);
  std::string keys = console.ReadKey();
  keys += console.ReadKey();
  EXPECT_EQ(keys, "xy");
}

TEST_F(KeysAndPauseTest, AKeyPressedAfterThePauseDoesNotEndIt) {
  keyboard.PressAt(10s, 'z');
  const double ticks = TicksTaken(clock, [&] { console.Pause(2); });
  EXPECT_GT(ticks, 35.0 - 1e-6);
  // The key lies beyond the pause, so the clock reaches 10 s only when ReadKey waits for it.
  EXPECT_LT(clock.Now(), 10s);
  EXPECT_EQ(console.ReadKey(), "z");
  EXPECT_EQ(clock.Now(), 10s);
}

TEST_F(KeysAndPauseTest, PauseShowsTheScreenBeforeItWaits) {
  console.PrintLine("Creating temp files for program use......");
  console.Pause(2);
  EXPECT_EQ(display.last().TrimmedRow(1), "Creating temp files for program use......");
}

TEST_F(KeysAndPauseTest, KeysKeptWhileACommandRanWaitForReadKeyAndDoNotShortenAPause) {
  // What the command bridge does with keys the command did not ask for.
  keyboard.PressAt(1s, 'a');
  // The a ends this pause at 1 s and stays waiting, ahead of the b and c kept next.
  console.Pause(2);
  console.KeepKey('b');
  console.KeepKey('c');
  const double ticks = TicksTaken(clock, [&] { console.Pause(3); });
  EXPECT_GT(ticks, 54.0 - 1e-6);
  EXPECT_EQ(console.ReadKey(), "a");
  // TakeWaitingKey draws on the same queue as ReadKey, so the two can be mixed without changing
  // the order. With nothing waiting it returns no value, as the last check shows.
  EXPECT_EQ(console.TakeWaitingKey(), std::optional<std::uint8_t>('b')) << "a command asking takes the oldest";
  EXPECT_EQ(console.ReadKey(), "c");
  EXPECT_EQ(console.TakeWaitingKey(), std::nullopt);
}

}  // namespace
}  // namespace diskcat::testing
