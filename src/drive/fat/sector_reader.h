#pragma once
// Reads a run of sectors as far as each can be read: a sector with a data error, one the image
// lacks or one past the end of a cut image reads as zeros and is named, so that one bad sector
// costs a file or a hash that one sector only.

#include <cstdint>
#include <vector>

#include "drive/medium.h"

namespace diskcat::fat {

// `length` bytes at `offset` (both whole sectors of `sector_bytes`, except that `length` may end
// inside the last one) into `out`. The numbers of the sectors that could not be read are added
// to `unreadable`, counted from the start of the medium.
void ReadSectors(drive::Medium& medium, std::uint64_t offset, std::uint64_t length, std::uint32_t sector_bytes,
                 std::vector<std::uint8_t>& out, std::vector<std::uint64_t>& unreadable);

}  // namespace diskcat::fat
