#pragma once
// One file-types helper process (file_types.h) and its two pipes: samples go in as they come, without
// waiting for their types, and the types come back in the same order. Whatever the helper does, the
// caller waits for it only until a deadline.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "posix/sandbox.h"
#include "posix/unique_fd.h"

namespace diskcat::index {

class TypeHelper {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  explicit TypeHelper(const posix::SandboxRequest& sandbox) : sandbox_(sandbox) {}
  ~TypeHelper() { Stop(); }
  TypeHelper(const TypeHelper&) = delete;
  TypeHelper& operator=(const TypeHelper&) = delete;

  // Hands `sample` over, starting the helper when none runs; returns once the pipe holds it or, when
  // the helper is slow, once little enough waits to be sent. False when the helper failed: it is
  // stopped, the types it told stay, those it did not are none, and the next Send starts a new one.
  bool Send(std::span<const std::uint8_t> sample, Deadline deadline);
  // Waits for the type of every sample sent, then gives them all, in order, starting a new batch.
  // A sample the helper did not tell by `deadline`, or failed on, has none; the helper is stopped.
  std::vector<std::optional<std::string>> TakeTypes(Deadline deadline);

 private:
  bool Start();
  void Stop();
  bool Failed();
  // Moves bytes both ways until no more than `most_unsent` bytes wait to be sent and no more than
  // `most_awaited` types are awaited. False when the helper failed or stalled.
  bool Pump(std::size_t most_unsent, std::size_t most_awaited, Deadline deadline);
  bool Receive();
  bool Transmit();

  posix::SandboxRequest sandbox_;
  std::unique_ptr<posix::SandboxProcess> process_;
  posix::UniqueFd to_helper_, from_helper_;
  std::string unsent_, replies_;
  std::size_t awaited_ = 0;
  std::vector<std::optional<std::string>> types_;
};

}  // namespace diskcat::index
