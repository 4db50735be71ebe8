/*
 * Reads the run in one go where it can, and falls back to single sectors when that read meets a
 * bad sector or the run passes the medium's end. Any other fault leaves the function from either
 * stage.
 */
#include "drive/fat/sector_reader.h"

#include <algorithm>

#include "drive/drive_error.h"

namespace diskcat::fat {
namespace {

bool IsUnreadableSector(const drive::DriveError& error) {
  return error.fault() == drive::DriveFault::kDataError || error.fault() == drive::DriveFault::kSectorNotFound;
}

}  // namespace

void ReadSectors(drive::Medium& medium, std::uint64_t offset, std::uint64_t length, std::uint32_t sector_bytes,
                 std::vector<std::uint8_t>& out, std::vector<std::uint64_t>& unreadable) {
  out.clear();
  if (length == 0) return;
  // Most runs read whole: only a failing one is read again sector by sector.
  if (offset + length <= medium.Size()) {
    try {
      out = medium.Read(offset, length);
      return;
    } catch (const drive::DriveError& error) {
      if (!IsUnreadableSector(error)) throw;
    }
  }
  out.assign(length, 0);
  for (std::uint64_t at = 0; at < length; at += sector_bytes) {
    const std::uint64_t part = std::min<std::uint64_t>(sector_bytes, length - at);
    try {
      // Thrown into the catch below, so a sector past the end, or cut by it, is recorded like one
      // the medium reports missing.
      if (offset + at + part > medium.Size()) throw drive::DriveError(drive::DriveFault::kSectorNotFound);
      const std::vector<std::uint8_t> sector = medium.Read(offset + at, part);
      std::copy(sector.begin(), sector.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    } catch (const drive::DriveError& error) {
      if (!IsUnreadableSector(error)) throw;
      // With 512-byte sectors, `offset` 1024 and `at` 512 give sector 3.
      unreadable.push_back((offset + at) / sector_bytes);
    }
  }
}

}  // namespace diskcat::fat
