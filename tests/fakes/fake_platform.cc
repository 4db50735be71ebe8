#include "fakes/fake_platform.h"

namespace diskcat::fakes {

void FakeKeyboard::Press(const std::string& keys) {
  for (char c : keys) keys_.push_back(Key{std::nullopt, static_cast<std::uint8_t>(c)});
}

void FakeKeyboard::PressAt(Clock::Duration at, char key) {
  keys_.push_back(Key{at, static_cast<std::uint8_t>(key)});
}

std::optional<std::uint8_t> FakeKeyboard::WaitKey(std::optional<Clock::Duration> deadline) {
  if (!keys_.empty()) {
    const Key next = keys_.front();
    const Clock::Duration arrival = next.at.value_or(clock_.Now());
    // A key without a time is typed only when the program waits for one without limit.
    const bool delivered = next.at ? (!deadline || arrival <= *deadline) : !deadline;
    if (delivered) {
      keys_.pop_front();
      if (arrival > clock_.Now()) clock_.Set(arrival);
      if (on_key) on_key();
      return next.code;
    }
  }
  if (!deadline) throw KeyboardExhausted{};
  if (*deadline > clock_.Now()) clock_.Set(*deadline);
  return std::nullopt;
}

void FakeDisplay::Show(const ScreenModel& screen) {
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
