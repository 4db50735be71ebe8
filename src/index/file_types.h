#pragma once
// What kind of file each of a batch of files is, as libmagic names it. libmagic parses hostile
// bytes and may crash on them: the one way in is this interface, whose implementation keeps a
// crash away from the caller, so that the mechanism behind it can change without its callers.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "posix/sandbox_role.h"

namespace diskcat::index {

// The most of a file's start that is looked at.
inline constexpr std::size_t kTypeSampleBytes = 4 * 1024;

class FileTyper {
 public:
  virtual ~FileTyper() = default;
  // Hands one sample of the batch over, to be typed while the caller goes on.
  virtual void Submit(std::span<const std::uint8_t> sample) = 0;
  // One type for each sample submitted since the last call, in order; empty where none could be
  // told (the typer failed or crashed).
  virtual std::vector<std::optional<std::string>> Collect() = 0;
};

// libmagic in the sandbox (posix/sandbox.h): the role kFileTypesRole, in `helpers` processes (at
// least one) that take the samples in turn and work at once, each with its database loaded once, taking batch after
// batch (one an image) through its pipes. A helper that crashes or stalls is killed and the samples
// it had not told go without types; the next sample given to it starts a new one. A batch waits
// for its helpers 20 seconds at most. One typer a thread.
std::unique_ptr<FileTyper> MakeConfinedMagic(std::size_t helpers);

// The role; every program that makes a typer calls posix::RunRoleIfRequested first in main.
extern const posix::SandboxRole kFileTypesRole;

}  // namespace diskcat::index
