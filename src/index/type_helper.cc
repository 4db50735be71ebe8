#include "index/type_helper.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "index/file_types_protocol.h"
#include "posix/retry.h"
#include "posix/signals.h"

namespace diskcat::index {
namespace {

// Enough samples queued to keep the helper busy; beyond that the caller waits for the helper.
constexpr std::size_t kMostUnsentBytes = 64 * 1024;

// A helper that died leaves its pipe without a reader: that is the helper's failure, never a
// SIGPIPE that ends the scan. The signal a write raises goes to the writing thread, so it is held
// back here and, when it came, taken.
ssize_t WriteToHelper(int fd, const std::string& bytes) {
  const sigset_t pipe_signal = posix::SignalSet({SIGPIPE});
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  const ssize_t put = posix::RetryInterrupted([&] { return ::write(fd, bytes.data(), bytes.size()); });
  const int error = errno;
  if (put < 0 && error == EPIPE) {
    const timespec at_once{};
    (void)::sigtimedwait(&pipe_signal, nullptr, &at_once);
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return put;
}

int MillisecondsUntil(TypeHelper::Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60 * 1000));
}

}  // namespace

bool TypeHelper::Start() {
  int request[2], reply[2];
  if (::pipe2(request, O_CLOEXEC) != 0) return false;
  posix::UniqueFd request_read(request[0]), request_write(request[1]);
  if (::pipe2(reply, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  posix::UniqueFd reply_read(reply[0]), reply_write(reply[1]);
  // Only this side's ends wait for nothing; the helper's stay blocking.
  if (::fcntl(request_write.get(), F_SETFL, O_NONBLOCK) != 0 || ::fcntl(reply_write.get(), F_SETFL, 0) != 0) return false;
  sandbox_.input = request_read.get();
  sandbox_.output = reply_write.get();
  process_ = std::make_unique<posix::SandboxProcess>(sandbox_);
  if (process_->start_error() != 0) {
    process_.reset();
    return false;
  }
  to_helper_ = std::move(request_write);
  from_helper_ = std::move(reply_read);
  return true;
}

// The helper is killed, if it still runs, before its pipes go.
void TypeHelper::Stop() {
  process_.reset();
  to_helper_.reset();
  from_helper_.reset();
  unsent_.clear();
  replies_.clear();
}

bool TypeHelper::Failed() {
  // Killed first, if it still runs; what it told before stays in its pipe and is kept.
  process_.reset();
  for (std::size_t before = 0; from_helper_ && awaited_ > 0 && awaited_ != before;) {
    before = awaited_;
    if (!Receive()) break;
  }
  Stop();
  types_.resize(types_.size() + awaited_);
  awaited_ = 0;
  return false;
}

bool TypeHelper::Send(std::span<const std::uint8_t> sample, Deadline deadline) {
  if (!process_ && !Start()) {
    types_.emplace_back();
    return false;
  }
  AppendSample(unsent_, sample);
  ++awaited_;
  return Pump(kMostUnsentBytes, awaited_, deadline) || Failed();
}

std::vector<std::optional<std::string>> TypeHelper::TakeTypes(Deadline deadline) {
  if (process_ && !Pump(0, 0, deadline)) Failed();
  return std::exchange(types_, {});
}

bool TypeHelper::Pump(std::size_t most_unsent, std::size_t most_awaited, Deadline deadline) {
  while (unsent_.size() > most_unsent || awaited_ > most_awaited) {
    pollfd ends[2] = {{from_helper_.get(), POLLIN, 0}, {to_helper_.get(), unsent_.empty() ? short{0} : short{POLLOUT}, 0}};
    const int ready = ::poll(ends, 2, MillisecondsUntil(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    if (ends[0].revents != 0 && !Receive()) return false;
    if ((ends[1].revents & POLLOUT) != 0 && !Transmit()) return false;
    if ((ends[1].revents & (POLLERR | POLLHUP)) != 0) return false;
  }
  // What the pipe takes now goes at once, so the helper has work while the caller reads on.
  return unsent_.empty() || Transmit();
}

bool TypeHelper::Receive() {
  char bytes[16 * 1024];
  const ssize_t got = posix::RetryInterrupted([&] { return ::read(from_helper_.get(), bytes, sizeof bytes); });
  if (got < 0 && errno == EAGAIN) return true;
  if (got <= 0) return false;
  replies_.append(bytes, static_cast<std::size_t>(got));
  for (TakenType taken; awaited_ > 0;) {
    if (!TakeType(replies_, taken)) return false;
    if (!taken.complete) break;
    types_.push_back(std::move(taken.type));
    --awaited_;
  }
  return awaited_ > 0 || replies_.empty();
}

bool TypeHelper::Transmit() {
  const ssize_t put = WriteToHelper(to_helper_.get(), unsent_);
  if (put < 0) return errno == EAGAIN;
  unsent_.erase(0, static_cast<std::size_t>(put));
  return true;
}

}  // namespace diskcat::index
