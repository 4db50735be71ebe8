#include "index/file_types.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "index/file_types_protocol.h"
#include "posix/read.h"
#include "posix/retry.h"
#include "posix/sandbox.h"
#include "posix/unique_fd.h"
#include "posix/write_all.h"

namespace diskcat::index {
namespace {

// Longer than libmagic takes on any batch of samples; then the helper is taken for stuck.
constexpr auto kBatchTime = std::chrono::seconds(20);
// The helper lives for many batches: its processor time is bounded per batch, by kBatchTime.
constexpr unsigned kHelperCpuSeconds = 24 * 3600;

class HelperTyper : public FileTyper {
 public:
  ~HelperTyper() override { Stop(); }

  std::vector<std::optional<std::string>> TypesOf(const std::vector<std::vector<std::uint8_t>>& samples) override {
    std::vector<std::optional<std::string>> types(samples.size());
    if (samples.empty() || (!helper_ && !Start())) return types;
    const auto deadline = std::chrono::steady_clock::now() + kBatchTime;
    if (!posix::WriteAll(to_helper_.get(), EncodeRequest(samples)).ok() || !ReadReply(types, deadline)) {
      Stop();
      return std::vector<std::optional<std::string>>(samples.size());
    }
    return types;
  }

 private:
  bool Start() {
    int request[2], reply[2];
    if (::pipe2(request, O_CLOEXEC) != 0) return false;
    posix::UniqueFd request_read(request[0]), request_write(request[1]);
    if (::pipe2(reply, O_CLOEXEC) != 0) return false;
    posix::UniqueFd reply_read(reply[0]), reply_write(reply[1]);
    posix::SandboxRequest sandbox;
    sandbox.role = &kFileTypesRole;
    sandbox.input = request_read.get();
    sandbox.output = reply_write.get();
    sandbox.limits.cpu_seconds = kHelperCpuSeconds;
    helper_ = std::make_unique<posix::SandboxProcess>(sandbox);
    if (helper_->start_error() != 0) {
      helper_.reset();
      return false;
    }
    to_helper_ = std::move(request_write);
    from_helper_ = std::move(reply_read);
    return true;
  }

  // The helper is killed, if it still runs, before its pipes go.
  void Stop() {
    helper_.reset();
    to_helper_.reset();
    from_helper_.reset();
  }

  // Reads exactly `length` bytes, or fails at `deadline`.
  bool ReadBy(void* out, std::size_t length, std::chrono::steady_clock::time_point deadline) {
    auto* bytes = static_cast<std::uint8_t*>(out);
    while (length > 0) {
      if (helper_->AwaitReadable(from_helper_.get(), deadline) != posix::SandboxProcess::Wait::kReady) return false;
      const ssize_t got = posix::RetryInterrupted([&] { return ::read(from_helper_.get(), bytes, length); });
      if (got <= 0) return false;
      bytes += got;
      length -= static_cast<std::size_t>(got);
    }
    return true;
  }

  bool ReadReply(std::vector<std::optional<std::string>>& types, std::chrono::steady_clock::time_point deadline) {
    for (std::optional<std::string>& type : types) {
      std::uint32_t length = 0;
      if (!ReadBy(&length, sizeof length, deadline)) return false;
      if (length == kNoType) continue;
      if (length > kMaxTypeBytes) return false;
      std::string text(length, '\0');
      if (!ReadBy(text.data(), length, deadline)) return false;
      type = std::move(text);
    }
    return true;
  }

  std::unique_ptr<posix::SandboxProcess> helper_;
  posix::UniqueFd to_helper_, from_helper_;
};

bool ReadCount(std::uint32_t& count) {
  if (posix::ReadFull(0, &count, sizeof count) != sizeof count) return false;
  return count <= kMaxSamples;
}

bool ReadSample(std::vector<std::uint8_t>& sample) {
  std::uint32_t length = 0;
  if (posix::ReadFull(0, &length, sizeof length) != sizeof length || length > kTypeSampleBytes) return false;
  sample.resize(length);
  return posix::ReadFull(0, sample.data(), length) == static_cast<ssize_t>(length);
}

// The role: batches from standard input until it ends, each answered on standard output.
int RunFileTypes(std::span<char* const>) {
  std::signal(SIGPIPE, SIG_DFL);  // a scan that went away ends the helper
  magic_t cookie = OpenMagic();
  std::vector<std::uint8_t> sample;
  for (std::uint32_t count = 0; ReadCount(count);) {
    std::string reply;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!ReadSample(sample)) return 1;
      AppendType(reply, cookie != nullptr ? magic_buffer(cookie, sample.data(), sample.size()) : nullptr);
    }
    if (!posix::WriteAll(1, reply).ok()) return 1;
  }
  return 0;
}

}  // namespace

const posix::SandboxRole kFileTypesRole("file-types", RunFileTypes);

std::unique_ptr<FileTyper> MakeConfinedMagic() { return std::make_unique<HelperTyper>(); }

}  // namespace diskcat::index
