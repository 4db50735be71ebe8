/*
 * Drives keyboard, display and environment from a script against one shared FakeClock, which moves
 * when a wait runs out or a timed key is delivered. Only the front key of the queue is looked at,
 * so an untimed key holds back a timed one queued behind it.
 */
#include "fakes/fake_platform.h"

#include <poll.h>

namespace diskcat::fakes {

void FakeKeyboard::Press(const std::string& keys) {
  for (char c : keys) keys_.push_back(Key{std::nullopt, static_cast<std::uint8_t>(c)});
}

void FakeKeyboard::PressAt(console::Clock::Duration at, char key) {
  keys_.push_back(Key{at, static_cast<std::uint8_t>(key)});
}

std::optional<std::uint8_t> FakeKeyboard::WaitKey(std::optional<console::Clock::Duration> deadline) {
  if (!keys_.empty()) {
    const Key next = keys_.front();
    const console::Clock::Duration arrival = next.at.value_or(clock_.Now());
    // A key without a time is typed only when the program waits for one without limit.
    const bool delivered = next.at ? (!deadline || arrival <= *deadline) : !deadline;
    if (delivered) return Deliver();
  }
  // Reached without a deadline only when the queue is empty, since a wait without limit takes
  // whatever key is in front.
  if (!deadline) throw KeyboardExhausted{};
  // Time never runs backwards: a deadline already past leaves the clock alone.
  if (*deadline > clock_.Now()) clock_.Set(*deadline);
  return std::nullopt;
}

std::optional<std::uint8_t> FakeKeyboard::WaitKeyOrReady(std::span<pollfd> watched) {
  const bool timed_key_next = !keys_.empty() && keys_.front().at;
  if (timed_key_next && *keys_.front().at <= clock_.Now()) return Deliver();
  // A key of a later time is typed while the descriptors are quiet.
  const int count = ::poll(watched.data(), watched.size(), timed_key_next ? 0 : -1);
  if (count == 0 && timed_key_next) return Deliver();
  if (count < 0) {
    // A failed poll leaves no results to rely on, so the caller is shown no descriptor as ready.
    for (pollfd& one : watched) one.revents = 0;
  }
  return std::nullopt;
}

std::uint8_t FakeKeyboard::Deliver() {
  const Key next = keys_.front();
  keys_.pop_front();
  if (next.at && *next.at > clock_.Now()) clock_.Set(*next.at);
  // The key is already off the queue and the clock at its time when the test's hook runs.
  if (on_key) on_key();
  return next.code;
}

void FakeDisplay::Show(const console::ScreenModel& screen) {
  last_ = screen;
  ++frames_;
  if (on_show) on_show(screen);
}

void FakeDisplay::Bell() {
  bells_.push_back(BellEvent{last_.CursorRow(), last_.CursorColumn(), clock_.Now()});
}

std::optional<std::string> FakeEnvironment::Get(const std::string& name) {
  auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

}  // namespace diskcat::fakes
