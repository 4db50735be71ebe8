#include "find/duplicate_sink.h"

#include <sys/stat.h>

#include <cstdint>

#include "find/duplicate_groups.h"
#include "find/spilled_duplicates.h"

namespace diskcat::find {
namespace {

// Held in memory, the groups take several times the bytes of the catalogues they come from.
constexpr std::uint64_t kInMemoryBytes = 8 << 20;

// The catalogues' bytes in all, unless one of them is of unknown length (standard input, a pipe).
bool SmallEnoughForMemory(const FindOptions& options) {
  std::uint64_t total = 0;
  for (const std::string& file : options.catalogues) {
    struct stat info;
    if (file == "-" || ::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    total += static_cast<std::uint64_t>(info.st_size);
  }
  return total <= kInMemoryBytes;
}

}  // namespace

std::unique_ptr<HitSink> MakeDuplicateSink(const FindOptions& options, Output& output) {
  if (SmallEnoughForMemory(options)) return std::make_unique<DuplicateGroups>(options.format, output);
  return std::make_unique<SpilledDuplicates>(options.format, output);
}

}  // namespace diskcat::find
