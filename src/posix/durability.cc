#include "posix/durability.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "posix/unique_fd.h"

namespace diskcat::posix {
namespace {

class Kernel final : public Durability {
 public:
  constexpr Kernel() = default;
  int SyncFile(int fd) override { return ::fsync(fd) == 0 ? 0 : errno; }
  int SyncFileData(int fd) override { return ::fdatasync(fd) == 0 ? 0 : errno; }
  int SyncDirectory(const std::string& directory) override {
    const UniqueFd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return errno;
    return ::fsync(fd.get()) == 0 ? 0 : errno;
  }
};

// Constant-initialised, so that a signal handler may sync through it at any time.
constinit Kernel kernel;
constinit std::atomic<Durability*> current{nullptr};

}  // namespace

Durability& KernelDurability() { return kernel; }

Durability& CurrentDurability() {
  Durability* stand_in = current.load();
  return stand_in != nullptr ? *stand_in : KernelDurability();
}

// The exchange hands back what was set before, so nested overrides restore one another when they
// end in reverse order.
DurabilityOverride::DurabilityOverride(Durability& stand_in) : previous_(current.exchange(&stand_in)) {}

DurabilityOverride::~DurabilityOverride() { current.store(previous_); }

}  // namespace diskcat::posix
