#pragma once
// The narrow platform services the console and the command bridge are written against. The real
// versions live in services/terminal/ and shell/; tests pass in-memory fakes with a manual clock, so
// a whole run can be driven in virtual time.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace diskcat {

class ScreenModel;

// A monotonic clock. Durations are steady_clock durations whatever the implementation.
class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  virtual ~Clock() = default;
  virtual Duration Now() = 0;
};

// Delivers key presses as code page 437 codes, one per key (code 0 for function and cursor keys).
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for the next key press until `deadline` on the run's Clock (no deadline: without limit).
  // Returns nothing when the deadline passed first.
  virtual std::optional<std::uint8_t> WaitKey(std::optional<Clock::Duration> deadline) = 0;
};

// Shows the screen model to the operator. Draws only; it never decides what is shown.
class Display {
 public:
  virtual ~Display() = default;
  virtual void Show(const ScreenModel& screen) = 0;
  virtual void Bell() = 0;
};

// A started command interpreter whose standard streams are a pseudo-terminal.
class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  // Bytes the child wrote, waiting at most `timeout` for some; empty when there were none.
  virtual std::string ReadOutput(std::chrono::milliseconds timeout) = 0;
  // Key codes typed while the child runs.
  virtual void WriteInput(std::string_view keys) = 0;
  // True once the child has ended and everything it wrote has been read.
  virtual bool Finished() = 0;
  // How it ended, valid once Finished: its exit code, or 128 + the signal that killed it.
  virtual int ExitStatus() = 0;
};

class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  // Starts argv[0] directly with `argv` (never through a shell). On failure returns nothing and
  // sets `error` to the errno value that explains why.
  virtual std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv, int& error) = 0;
};

// Process environment lookup, replaceable in tests.
class Environment {
 public:
  virtual ~Environment() = default;
  virtual std::optional<std::string> Get(const std::string& name) = 0;
};

}  // namespace diskcat
