#pragma once
// In-memory stand-ins for the platform services, with a manual clock: a whole run is driven in
// virtual time, and tests read back what was shown and rung.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/platform.h"
#include "console/screen_model.h"

namespace diskcat::fakes {

using namespace std::chrono_literals;

class FakeClock : public console::Clock {
 public:
  Duration Now() override { return now_; }
  void Set(Duration now) { now_ = now; }
  void Advance(Duration by) { now_ += by; }

 private:
  Duration now_{0};
};

// Keys arrive either when the program next waits for a key without limit, as at a prompt (Press),
// or at a virtual time (PressAt), which is what pauses and running commands notice.
// Waiting for a key with none left fails the test instead of hanging it. While a real command
// runs (WaitKeyOrReady), a key whose time has come arrives first; with none, the real descriptors
// are waited for, and a key of a later time arrives when none of them is ready.
class FakeKeyboard : public console::Keyboard {
 public:
  explicit FakeKeyboard(FakeClock& clock) : clock_(clock) {}
  void Press(const std::string& keys);
  void PressAt(console::Clock::Duration at, char key);
  std::optional<std::uint8_t> WaitKey(std::optional<console::Clock::Duration> deadline) override;
  std::optional<std::uint8_t> WaitKeyOrReady(std::span<pollfd> watched) override;
  bool Exhausted() const { return keys_.empty(); }
  // Called as each key is delivered, so a test can see what the operator saw when typing it.
  std::function<void()> on_key;

 private:
  struct Key {
    std::optional<console::Clock::Duration> at;  // none: whenever the program next waits
    std::uint8_t code;
  };
  std::uint8_t Deliver();

  FakeClock& clock_;
  std::deque<Key> keys_;
};

struct BellEvent {
  int row;
  int column;
  console::Clock::Duration at;
};

class FakeDisplay : public console::Display {
 public:
  explicit FakeDisplay(FakeClock& clock) : clock_(clock) {}
  void Show(const console::ScreenModel& screen) override;
  void Bell() override;

  const console::ScreenModel& last() const { return last_; }
  const std::vector<BellEvent>& bells() const { return bells_; }
  int frames() const { return frames_; }
  // Called as each frame is shown, so a test can see screens that no key waits on.
  std::function<void(const console::ScreenModel&)> on_show;

 private:
  FakeClock& clock_;
  console::ScreenModel last_;
  std::vector<BellEvent> bells_;
  int frames_ = 0;
};

class FakeEnvironment : public console::Environment {
 public:
  std::optional<std::string> Get(const std::string& name) override;
  std::map<std::string, std::string> values;
};

// Thrown when a test's keyboard script ran out while the program waited without limit.
struct KeyboardExhausted {};

}  // namespace diskcat::fakes
