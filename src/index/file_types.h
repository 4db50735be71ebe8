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

namespace diskcat::index {

// The most of a file's start that is looked at.
inline constexpr std::size_t kTypeSampleBytes = 64 * 1024;

class FileTyper {
 public:
  virtual ~FileTyper() = default;
  // One type a sample, in order; empty where none could be told (the typer failed or crashed).
  virtual std::vector<std::optional<std::string>> TypesOf(const std::vector<std::vector<std::uint8_t>>& samples) = 0;
};

// libmagic, its database loaded once, run on each batch in a forked, confined child that hands
// the types back through a memory file. One typer a thread.
std::unique_ptr<FileTyper> MakeConfinedMagic();

}  // namespace diskcat::index
