#include "index/file_types.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "index/file_types_protocol.h"
#include "posix/read.h"
#include "posix/retry.h"
#include "posix/unique_fd.h"
#include "posix/write_all.h"

extern char** environ;

namespace diskcat::index {
namespace {

// Longer than libmagic takes on any batch of samples; then the helper is taken for stuck.
constexpr int kBatchMilliseconds = 20000;
constexpr rlim_t kHelperAddressSpace = 1ull << 30;

class HelperTyper : public FileTyper {
 public:
  ~HelperTyper() override { Stop(); }

  std::vector<std::optional<std::string>> TypesOf(const std::vector<std::vector<std::uint8_t>>& samples) override {
    std::vector<std::optional<std::string>> types(samples.size());
    if (samples.empty() || (pid_ < 0 && !Start())) return types;
    if (posix::WriteAll(to_helper_.get(), EncodeRequest(samples)) != 0 || !ReadReply(types)) {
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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, request_read.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, reply_write.get(), 1);
    std::string name = kFileTypesRole;
    char* argv[] = {name.data(), nullptr};
    const int err = posix_spawn(&pid_, "/proc/self/exe", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
      pid_ = -1;
      return false;
    }
    to_helper_ = std::move(request_write);
    from_helper_ = std::move(reply_read);
    return true;
  }

  void Stop() {
    to_helper_.reset();
    from_helper_.reset();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      posix::RetryInterrupted([&] { return ::waitpid(pid_, nullptr, 0); });
    }
    pid_ = -1;
  }

  // Reads exactly `length` bytes, or fails once the helper has been quiet for too long.
  bool ReadWithin(void* out, std::size_t length) {
    auto* bytes = static_cast<std::uint8_t*>(out);
    while (length > 0) {
      pollfd ready{from_helper_.get(), POLLIN, 0};
      if (posix::RetryInterrupted([&] { return ::poll(&ready, 1, kBatchMilliseconds); }) != 1) return false;
      const ssize_t got = posix::RetryInterrupted([&] { return ::read(from_helper_.get(), bytes, length); });
      if (got <= 0) return false;
      bytes += got;
      length -= static_cast<std::size_t>(got);
    }
    return true;
  }

  bool ReadReply(std::vector<std::optional<std::string>>& types) {
    for (std::optional<std::string>& type : types) {
      std::uint32_t length = 0;
      if (!ReadWithin(&length, sizeof length)) return false;
      if (length == kNoType) continue;
      if (length > kMaxTypeBytes) return false;
      std::string text(length, '\0');
      if (!ReadWithin(text.data(), length)) return false;
      type = std::move(text);
    }
    return true;
  }

  pid_t pid_ = -1;
  posix::UniqueFd to_helper_, from_helper_;
};

bool ReadRequest(std::uint32_t& count) {
  if (posix::ReadFull(0, &count, sizeof count) != sizeof count) return false;
  return count <= kMaxSamples;
}

bool ReadSample(std::vector<std::uint8_t>& sample) {
  std::uint32_t length = 0;
  if (posix::ReadFull(0, &length, sizeof length) != sizeof length || length > kTypeSampleBytes) return false;
  sample.resize(length);
  return posix::ReadFull(0, sample.data(), length) == static_cast<ssize_t>(length);
}

}  // namespace

std::unique_ptr<FileTyper> MakeConfinedMagic() { return std::make_unique<HelperTyper>(); }

int RunFileTypesRole() {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer reserves terabytes of address space
  const rlimit cap{kHelperAddressSpace, kHelperAddressSpace};
  ::setrlimit(RLIMIT_AS, &cap);
#endif
  ::signal(SIGPIPE, SIG_DFL);
  magic_t cookie = OpenMagic();
  std::vector<std::uint8_t> sample;
  for (std::uint32_t count = 0; ReadRequest(count);) {
    std::string reply;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!ReadSample(sample)) return 1;
      const char* type = cookie != nullptr ? magic_buffer(cookie, sample.data(), sample.size()) : nullptr;
      AppendType(reply, type);
    }
    if (posix::WriteAll(1, reply) != 0) return 1;
  }
  return 0;
}

}  // namespace diskcat::index
