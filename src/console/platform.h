#pragma once
// The narrow platform services the console and the command bridge are written against. The real
// versions live in terminal/ and shell/; tests pass in-memory fakes with a manual clock, so
// a whole run can be driven in virtual time.

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace diskcat::console {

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
  // While a command runs: waits without limit until a key is pressed or one of `watched` is
  // ready, in one wait, and sets the revents of `watched`. Returns the key, if one came. Ctrl-C
  // (code 3) is a key here, for the bridge to turn into an interrupt of the command.
  virtual std::optional<std::uint8_t> WaitKeyOrReady(std::span<pollfd> watched) = 0;
};

// Shows the screen model to the operator. Draws only; it never decides what is shown.
class Display {
 public:
  virtual ~Display() = default;
  virtual void Show(const ScreenModel& screen) = 0;
  virtual void Bell() = 0;
};

// A started command interpreter whose standard streams are a pseudo-terminal. It asks for each
// key it reads; keys it did not ask for are not its business.
class ChildProcess {
 public:
  // What the child did during one Wait.
  struct Activity {
    std::string output;                // bytes it wrote to its terminal
    int keys_asked = 0;                // keys it asked for, one each
    std::optional<std::uint8_t> key;   // a key pressed meanwhile
    // The label `Label A:` said it was about to write ("": removing the label), when it said so.
    std::optional<std::string> label_tried;
  };
  virtual ~ChildProcess() = default;
  // Waits without limit until the child writes, asks for a key or ends, or a key is pressed on
  // `keyboard`.
  virtual Activity Wait(Keyboard& keyboard) = 0;
  // One key onto its terminal, for a key it asked for.
  virtual void WriteKey(std::uint8_t key) = 0;
  // Ctrl-C for the command: SIGINT to its process group.
  virtual void Interrupt() = 0;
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

}  // namespace diskcat::console
