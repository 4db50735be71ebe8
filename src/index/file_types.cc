#include "index/file_types.h"

#include <algorithm>
#include <chrono>
#include <csignal>

#include "index/file_types_protocol.h"
#include "index/type_helper.h"
#include "posix/read.h"
#include "posix/write_all.h"

namespace diskcat::index {
namespace {

// Longer than libmagic takes on any batch of samples; then a helper is taken for stuck.
constexpr auto kBatchTime = std::chrono::seconds(20);
// A helper lives for many batches: its processor time is bounded per batch, by kBatchTime.
constexpr unsigned kHelperCpuSeconds = 24 * 3600;

class ConfinedMagic : public FileTyper {
 public:
  explicit ConfinedMagic(std::size_t helpers) {
    posix::SandboxRequest sandbox;
    sandbox.role = &kFileTypesRole;
    sandbox.limits.cpu_seconds = kHelperCpuSeconds;
    for (std::size_t i = 0; i < std::max<std::size_t>(1, helpers); ++i) helpers_.push_back(std::make_unique<TypeHelper>(sandbox));
  }

  void Submit(std::span<const std::uint8_t> sample) override {
    if (submitted_ == 0) deadline_ = std::chrono::steady_clock::now() + kBatchTime;
    helpers_[submitted_++ % helpers_.size()]->Send(sample, deadline_);
  }

  std::vector<std::optional<std::string>> Collect() override {
    std::vector<std::vector<std::optional<std::string>>> told;
    for (const std::unique_ptr<TypeHelper>& helper : helpers_) told.push_back(helper->TakeTypes(deadline_));
    std::vector<std::optional<std::string>> types(submitted_);
    for (std::size_t i = 0; i < submitted_; ++i) {
      std::vector<std::optional<std::string>>& of_helper = told[i % helpers_.size()];
      if (i / helpers_.size() < of_helper.size()) types[i] = std::move(of_helper[i / helpers_.size()]);
    }
    submitted_ = 0;
    return types;
  }

 private:
  std::vector<std::unique_ptr<TypeHelper>> helpers_;
  std::size_t submitted_ = 0;
  std::chrono::steady_clock::time_point deadline_;
};

// A whole sample, or false at the end of the requests or at one no caller sends.
bool ReadSample(std::vector<std::uint8_t>& sample) {
  std::uint32_t length = 0;
  if (posix::ReadFull(0, &length, sizeof length) != sizeof length || length > kTypeSampleBytes) return false;
  sample.resize(length);
  return posix::ReadFull(0, sample.data(), length) == static_cast<ssize_t>(length);
}

// The role: samples from standard input until it ends, each answered on standard output at once.
int RunFileTypes(std::span<char* const>) {
  std::signal(SIGPIPE, SIG_DFL);  // a scan that went away ends the helper
  magic_t cookie = OpenMagic();
  std::vector<std::uint8_t> sample;
  std::string reply;
  while (ReadSample(sample)) {
    reply.clear();
    AppendType(reply, cookie != nullptr ? magic_buffer(cookie, sample.data(), sample.size()) : nullptr);
    if (!posix::WriteAll(1, reply).ok()) return 1;
  }
  return 0;
}

}  // namespace

const posix::SandboxRole kFileTypesRole("file-types", RunFileTypes);

std::unique_ptr<FileTyper> MakeConfinedMagic(std::size_t helpers) { return std::make_unique<ConfinedMagic>(helpers); }

}  // namespace diskcat::index
