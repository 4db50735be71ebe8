#include "services/terminal/terminal_keyboard.h"

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <poll.h>
#include <unistd.h>

namespace diskcat {
namespace {

int PollMilliseconds(std::optional<Clock::Duration> timeout) {
  if (!timeout) return -1;
  if (*timeout <= Clock::Duration::zero()) return 0;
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

}  // namespace

TerminalKeyboard::TerminalKeyboard(int fd, Clock& clock, std::chrono::milliseconds escape_wait)
    : fd_(fd), clock_(clock), escape_wait_(escape_wait), on_end_(HangUp) {}

void TerminalKeyboard::WatchWakeFd(int fd, std::function<void()> handle) {
  wake_fd_ = fd;
  on_wake_ = std::move(handle);
}

std::optional<std::uint8_t> TerminalKeyboard::WaitKey(std::optional<Clock::Duration> deadline) {
  for (;;) {
    if (!keys_.empty()) return PopKey();
    Clock::Duration now = clock_.Now();
    if (decoder_.Pending() && now >= escape_deadline_) {
      decoder_.TimeOut(keys_);
      continue;
    }
    if (ended_) return std::nullopt;
    if (deadline && now >= *deadline) {
      ReadInput(Clock::Duration::zero());  // keys that came just at the deadline still count
      if (keys_.empty()) return std::nullopt;
      continue;
    }
    auto wake = EarliestWake(deadline);
    ReadInput(wake ? std::optional(*wake - now) : std::nullopt);
  }
}

std::optional<Clock::Duration> TerminalKeyboard::EarliestWake(std::optional<Clock::Duration> deadline) const {
  if (!decoder_.Pending()) return deadline;
  if (!deadline) return escape_deadline_;
  return std::min(*deadline, escape_deadline_);
}

void TerminalKeyboard::ReadInput(std::optional<Clock::Duration> timeout) {
  pollfd watched[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  int count = wake_fd_ >= 0 ? 2 : 1;
  if (::poll(watched, count, PollMilliseconds(timeout)) <= 0) return;  // timed out or a signal
  if (count == 2 && (watched[1].revents & POLLIN) && on_wake_) on_wake_();
  if (watched[0].revents == 0) return;
  unsigned char bytes[256];
  ssize_t got = ::read(fd_, bytes, sizeof bytes);
  if (got > 0) {
    Decode(bytes, static_cast<std::size_t>(got));
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    EndOfInput();
  }
}

void TerminalKeyboard::Decode(const unsigned char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) decoder_.Feed(bytes[i], keys_);
  // The wait is counted from the latest byte, so a sequence split by a slow line still holds.
  if (decoder_.Pending()) escape_deadline_ = clock_.Now() + escape_wait_;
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

}  // namespace diskcat
