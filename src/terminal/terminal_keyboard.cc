#include "terminal/terminal_keyboard.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include "posix/retry.h"

namespace diskcat::terminal {
namespace {

constexpr std::uint8_t kCtrlC = 3;
constexpr std::uint8_t kCtrlZ = 26;

int PollMilliseconds(std::optional<console::Clock::Duration> timeout) {
  if (!timeout) return -1;
  if (*timeout <= console::Clock::Duration::zero()) return 0;
  // Rounded up, so a wake-up never comes before the deadline and spins.
  auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(*timeout).count();
  return static_cast<int>(std::min<long long>(milliseconds, 24L * 3600 * 1000));
}

void HangUp() {
  // The terminal is gone: end the way a hang-up ends the program, through the session's
  // handler that restores the terminal. Should SIGHUP be blocked, end anyway.
  std::raise(SIGHUP);
  ::_exit(128 + SIGHUP);
}

// The key's usual meaning on a terminal, through the session's handlers.
void Interrupt() { std::raise(SIGINT); }
void Suspend() { std::raise(SIGTSTP); }

}  // namespace

TerminalKeyboard::TerminalKeyboard(int fd, console::Clock& clock, std::chrono::milliseconds escape_wait)
    : fd_(fd), clock_(clock), escape_wait_(escape_wait), on_end_(HangUp), on_interrupt_(Interrupt),
      on_suspend_(Suspend) {}

void TerminalKeyboard::WatchWakeFd(int fd, std::function<void()> handle) {
  wake_fd_ = fd;
  on_wake_ = std::move(handle);
}

std::optional<std::uint8_t> TerminalKeyboard::WaitKey(std::optional<console::Clock::Duration> deadline) {
  for (;;) {
    if (!keys_.empty()) {
      const std::uint8_t key = PopKey();
      // Left over from a command that has ended: now it interrupts.
      if (key == kCtrlC) {
        if (on_interrupt_) on_interrupt_();
        continue;
      }
      return key;
    }
    console::Clock::Duration now = clock_.Now();
    if (decoder_.Pending() && now >= escape_deadline_) {
      decoder_.TimeOut(keys_);
      continue;
    }
    if (ended_) return std::nullopt;
    if (deadline && now >= *deadline) {
      ReadInput(console::Clock::Duration::zero());  // keys that came just at the deadline still count
      if (keys_.empty()) return std::nullopt;
      continue;
    }
    auto wake = EarliestWake(deadline);
    ReadInput(wake ? std::optional(*wake - now) : std::nullopt);
  }
}

std::optional<std::uint8_t> TerminalKeyboard::WaitKeyOrReady(std::span<pollfd> watched) {
  command_running_ = true;
  bool ready = false;
  while (keys_.empty() && !ready) {
    const console::Clock::Duration now = clock_.Now();
    if (decoder_.Pending() && now >= escape_deadline_) {
      decoder_.TimeOut(keys_);
      continue;
    }
    const auto wake = EarliestWake(std::nullopt);
    ready = ReadInput(wake ? std::optional(*wake - now) : std::nullopt, watched);
  }
  command_running_ = false;
  if (keys_.empty()) return std::nullopt;
  return PopKey();
}

std::optional<console::Clock::Duration> TerminalKeyboard::EarliestWake(std::optional<console::Clock::Duration> deadline) const {
  if (!decoder_.Pending()) return deadline;
  if (!deadline) return escape_deadline_;
  return std::min(*deadline, escape_deadline_);
}

bool TerminalKeyboard::ReadInput(std::optional<console::Clock::Duration> timeout, std::span<pollfd> watched) {
  // The terminal, the wake descriptor and what the caller watches, in one wait.
  std::vector<pollfd> all = {{ended_ ? -1 : fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  all.insert(all.end(), watched.begin(), watched.end());
  const int count = ::poll(all.data(), all.size(), PollMilliseconds(timeout));
  bool ready = false;
  for (std::size_t i = 0; i < watched.size(); ++i) {
    watched[i].revents = count > 0 ? all[i + 2].revents : 0;
    ready = ready || watched[i].revents != 0;
  }
  if (count <= 0) return false;  // timed out or a signal
  if ((all[1].revents & POLLIN) && on_wake_) on_wake_();
  if (all[0].revents == 0) return ready;
  unsigned char bytes[256];
  ssize_t got = ::read(fd_, bytes, sizeof bytes);
  if (got > 0) {
    Decode(bytes, static_cast<std::size_t>(got));
  } else if (got == 0 || (!posix::Interrupted() && errno != EAGAIN)) {
    EndOfInput();
  }
  return ready;
}

void TerminalKeyboard::Decode(const unsigned char* bytes, std::size_t count) {
  KeyDecoder::Keys decoded;
  for (std::size_t i = 0; i < count; ++i) decoder_.Feed(bytes[i], decoded);
  for (std::uint8_t key : decoded) Accept(key);
  // The wait is counted from the latest byte, so a sequence split by a slow line still holds.
  if (decoder_.Pending()) escape_deadline_ = clock_.Now() + escape_wait_;
}

void TerminalKeyboard::Accept(std::uint8_t key) {
  if (key == kCtrlZ && on_suspend_) return on_suspend_();
  // At once, ahead of any keys typed before it, as a break does.
  if (key == kCtrlC && !command_running_ && on_interrupt_) return on_interrupt_();
  keys_.push_back(key);
}

void TerminalKeyboard::EndOfInput() {
  ended_ = true;
  if (on_end_) on_end_();
}

std::uint8_t TerminalKeyboard::PopKey() {
  std::uint8_t key = keys_.front();
  keys_.erase(keys_.begin());
  return key;
}

}  // namespace diskcat::terminal
