#pragma once
// Reads key presses from a terminal. Bytes are decoded as they arrive and the keys they make are
// queued, so a burst of typing is never lost and each WaitKey hands out one key.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "services/platform.h"
#include "services/terminal/key_decoder.h"

namespace diskcat {

class TerminalKeyboard : public Keyboard {
 public:
  // How long an escape byte waits for the rest of a sequence before it counts as the Escape key.
  static constexpr std::chrono::milliseconds kEscapeWait{50};

  TerminalKeyboard(int fd, Clock& clock, std::chrono::milliseconds escape_wait = kEscapeWait);

  std::optional<std::uint8_t> WaitKey(std::optional<Clock::Duration> deadline) override;

  // Also watches `fd` while waiting; `handle` runs when it is readable and must consume what
  // made it so.
  void WatchWakeFd(int fd, std::function<void()> handle);
  // Runs once when the terminal is gone (end of input or a read error); WaitKey returns nothing
  // from then on. By default the process takes it as the hang-up it is.
  void OnEndOfInput(std::function<void()> handle) { on_end_ = std::move(handle); }

 private:
  // Waits at most `timeout` (nothing: without limit) for input, reads and decodes what came.
  void ReadInput(std::optional<Clock::Duration> timeout);
  void Decode(const unsigned char* bytes, std::size_t count);
  void EndOfInput();
  std::optional<Clock::Duration> EarliestWake(std::optional<Clock::Duration> deadline) const;
  std::uint8_t PopKey();

  int fd_;
  Clock& clock_;
  std::chrono::milliseconds escape_wait_;
  KeyDecoder decoder_;
  KeyDecoder::Keys keys_;
  Clock::Duration escape_deadline_{};
  int wake_fd_ = -1;
  std::function<void()> on_wake_;
  std::function<void()> on_end_;
  bool ended_ = false;
};

}  // namespace diskcat
