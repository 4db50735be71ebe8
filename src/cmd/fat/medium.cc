/*
 * Checks a requested range against the medium's size in Read, before ReadChecked copies without a
 * check of its own.
 */
#include "cmd/fat/medium.h"

#include <algorithm>
#include <cstring>

#include "cmd/fat/drive_error.h"

namespace diskcat::fat {

std::vector<std::uint8_t> Medium::Read(std::uint64_t offset, std::uint64_t length) {
  const std::uint64_t size = Size();
  // Compared by subtraction because offset + length could wrap round.
  if (offset > size || length > size - offset) throw DriveError(DriveFault::kSectorNotFound);
  std::vector<std::uint8_t> out(length);
  if (length > 0) ReadChecked(offset, out);
  return out;
}

void MemoryMedium::ReadChecked(std::uint64_t offset, std::vector<std::uint8_t>& out) {
  std::memcpy(out.data(), bytes_.data() + offset, out.size());
}

}  // namespace diskcat::fat
