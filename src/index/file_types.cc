#include <magic.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>

#include "index/file_types.h"
#include "posix/confined_child.h"
#include "posix/read.h"
#include "posix/unique_fd.h"
#include "posix/write_all.h"

namespace diskcat::index {
namespace {

// Each sample's type, then a NUL; a sample whose type libmagic could not tell, just the NUL.
int WriteTypes(magic_t cookie, const std::vector<std::vector<std::uint8_t>>& samples, int out) {
  std::string text;
  for (const std::vector<std::uint8_t>& sample : samples) {
    const char* type = magic_buffer(cookie, sample.data(), sample.size());
    if (type != nullptr) text += type;
    text.push_back('\0');
  }
  return posix::WriteAll(out, text) == 0 ? 0 : 1;
}

std::vector<std::optional<std::string>> ReadTypes(int fd, std::size_t count) {
  std::vector<std::optional<std::string>> types(count);
  std::string text;
  std::array<char, 4096> buffer;
  if (::lseek(fd, 0, SEEK_SET) != 0) return types;
  for (;;) {
    const ssize_t got = posix::ReadFull(fd, buffer.data(), buffer.size());
    if (got <= 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t end = text.find('\0', at);
    if (end == std::string::npos) return std::vector<std::optional<std::string>>(count);
    if (end > at) types[i] = text.substr(at, end - at);
    at = end + 1;
  }
  return types;
}

class ConfinedMagic : public FileTyper {
 public:
  ConfinedMagic() : cookie_(magic_open(MAGIC_ERROR | MAGIC_NO_CHECK_COMPRESS | MAGIC_NO_CHECK_ELF)) {
    if (cookie_ != nullptr && magic_load(cookie_, nullptr) != 0) {
      magic_close(cookie_);
      cookie_ = nullptr;
    }
  }
  ~ConfinedMagic() override {
    if (cookie_ != nullptr) magic_close(cookie_);
  }

  std::vector<std::optional<std::string>> TypesOf(const std::vector<std::vector<std::uint8_t>>& samples) override {
    if (cookie_ == nullptr || samples.empty()) return std::vector<std::optional<std::string>>(samples.size());
    posix::UniqueFd out(::memfd_create("diskcat-types", MFD_CLOEXEC));
    if (!out) return std::vector<std::optional<std::string>>(samples.size());
    posix::ChildLimits limits;
    limits.wall_time = std::chrono::milliseconds(10000);
    const int keep[] = {out.get()};
    const posix::ChildOutcome outcome =
        posix::RunConfined(limits, keep, [&] { return WriteTypes(cookie_, samples, out.get()); });
    if (outcome != posix::ChildOutcome::kSucceeded) return std::vector<std::optional<std::string>>(samples.size());
    return ReadTypes(out.get(), samples.size());
  }

 private:
  magic_t cookie_;
};

}  // namespace

std::unique_ptr<FileTyper> MakeConfinedMagic() { return std::make_unique<ConfinedMagic>(); }

}  // namespace diskcat::index
