#pragma once
// A command interpreter's run in memory, played in virtual time: what it writes to its terminal,
// the keys it asks for, how long it takes and how it ends.

#include <cstdint>
#include <string>
#include <vector>

#include "fakes/fake_platform.h"
#include "console/platform.h"

namespace diskcat::fakes {

// How one command ends: its exit status and the line it leaves on the terminal (none when empty).
struct CommandOutcome {
  int status = 0;
  std::string message;
  bool carried = false;  // the command took its effect before it failed (killed once done)
};

class FakeChild : public console::ChildProcess {
 public:
  // Writes `output` at once and ends with `status`.
  FakeChild(std::string output, int status);
  // A scripted run, built with the calls below and ending with `status` after the last step.
  FakeChild(FakeClock& clock, int status);

  // Writes `bytes` to its terminal.
  FakeChild& Writes(std::string bytes);
  // Asks for `count` keys one at a time, each once the one before arrived, and echoes each.
  FakeChild& AsksForKeys(int count);
  // Tells the cataloguer the label it is about to write, as `Label A:` does.
  FakeChild& TellsLabel(std::string label);
  // Works for `duration` of virtual time without asking for anything.
  FakeChild& Takes(console::Clock::Duration duration);

  Activity Wait(console::Keyboard& keyboard) override;
  void WriteKey(std::uint8_t key) override;
  void Interrupt() override;
  bool Finished() override { return next_ == steps_.size(); }
  int ExitStatus() override { return status_; }

  // The keys written to its terminal, in order.
  const std::string& keys_received() const { return keys_received_; }
  int interrupts() const { return interrupts_; }

 private:
  struct Step {
    enum Kind { kWrite, kAskKey, kTake, kTellLabel } kind;
    std::string bytes;
    console::Clock::Duration duration{};
  };
  Activity AskForKey(console::Keyboard& keyboard);
  Activity Take(console::Keyboard& keyboard, console::Clock::Duration duration);

  FakeClock* clock_ = nullptr;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  int status_;
  bool asked_ = false;
  std::string keys_received_;
  std::size_t keys_echoed_ = 0;
  std::optional<console::Clock::Duration> busy_until_;
  int interrupts_ = 0;
};

}  // namespace diskcat::fakes
