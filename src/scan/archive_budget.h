#pragma once
// What the scan allows the reader of one archive: an archive is a few diskettes, not a
// decompression bomb nor a decoder that never ends, and whatever it takes beyond is refused as
// damaged while the scan goes on.

#include <chrono>
#include <cstdint>

#include "posix/sandbox_role.h"
#include "scan/archive_reader_process.h"

namespace diskcat::scan {

struct ArchiveBudget {
  // The role that reads it; another only in tests.
  const posix::SandboxRole* reader = &kArchiveReaderRole;
  // All it may expand to, members passed over included: some hundreds of diskettes.
  std::uint64_t expansion_bytes = 1ull << 30;
  // How long the scan waits for the reader in all, not counting the time the reader waits for the
  // scan to take its members; and the processor time the reader may use.
  std::chrono::milliseconds waiting{60000};
  unsigned cpu_seconds = 60;
  // Memory enough for any decoder's dictionary, not for a bomb.
  std::uint64_t address_space_bytes = 2ull << 30;
};

}  // namespace diskcat::scan
