/*
 * Estimates the memory one listing may need, from the format its first bytes show.
 */
#include "scan/listing_memory.h"

#include <algorithm>

#include "drive/decoded_image.h"
#include "drive/image_format_table.h"

namespace diskcat::scan {

std::uint64_t ListingMemory(std::span<const std::uint8_t> head, std::uint64_t size, bool held) {
  if (drive::FormatOf(head, size).decode == nullptr) return 0;
  // The cap keeps the sum within twice kMaxImageBytes.
  const std::uint64_t read_whole = held ? 0 : std::min(size, drive::kMaxImageBytes);
  return read_whole + drive::kMaxImageBytes;
}

}  // namespace diskcat::scan
