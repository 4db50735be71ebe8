#pragma once
// Reads key presses from a terminal. Bytes are decoded as they arrive and the keys they make are
// queued, so a burst of typing is never lost and each WaitKey hands out one key. Ctrl-Z is never
// a key: it suspends the program. Ctrl-C is a key only for a running command (WaitKeyOrReady);
// anywhere else it interrupts the program.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "console/platform.h"
#include "terminal/key_decoder.h"

namespace diskcat::terminal {

class TerminalKeyboard : public console::Keyboard {
 public:
  // How long an escape byte waits for the rest of a sequence before it counts as the Escape key.
  static constexpr std::chrono::milliseconds kEscapeWait{50};

  TerminalKeyboard(int fd, console::Clock& clock, std::chrono::milliseconds escape_wait = kEscapeWait);

  std::optional<std::uint8_t> WaitKey(std::optional<console::Clock::Duration> deadline) override;
  std::optional<std::uint8_t> WaitKeyOrReady(std::span<pollfd> watched) override;

  // Also watches `fd` while waiting; `handle` runs when it is readable and must consume what
  // made it so.
  void WatchWakeFd(int fd, std::function<void()> handle);
  // Runs once when the terminal is gone (end of input or a read error); WaitKey returns nothing
  // from then on. By default the process takes it as the hang-up it is.
  void OnEndOfInput(std::function<void()> handle) { on_end_ = std::move(handle); }
  // Run for Ctrl-C outside a running command; by default the process takes it as the SIGINT it
  // is on a terminal in its usual modes.
  void OnInterrupt(std::function<void()> handle) { on_interrupt_ = std::move(handle); }
  // Run for Ctrl-Z; by default the process takes it as SIGTSTP.
  void OnSuspend(std::function<void()> handle) { on_suspend_ = std::move(handle); }

 private:
  // Waits at most `timeout` (nothing: without limit) for input and for `watched`, reads and
  // decodes what came. True when one of `watched` is ready.
  bool ReadInput(std::optional<console::Clock::Duration> timeout, std::span<pollfd> watched = {});
  // A decoded key: queued, or acted on at once when it is Ctrl-Z, or Ctrl-C outside a command.
  void Accept(std::uint8_t key);
  void Decode(const unsigned char* bytes, std::size_t count);
  void EndOfInput();
  std::optional<console::Clock::Duration> EarliestWake(std::optional<console::Clock::Duration> deadline) const;
  std::uint8_t PopKey();

  int fd_;
  console::Clock& clock_;
  std::chrono::milliseconds escape_wait_;
  KeyDecoder decoder_;
  KeyDecoder::Keys keys_;
  console::Clock::Duration escape_deadline_{};
  int wake_fd_ = -1;
  std::function<void()> on_wake_;
  std::function<void()> on_end_;
  std::function<void()> on_interrupt_;
  std::function<void()> on_suspend_;
  bool ended_ = false;
  bool command_running_ = false;
};

}  // namespace diskcat::terminal
