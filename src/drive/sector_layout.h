#pragma once
// The raw layout of the sectors an image records one by one (ImageDisk, Teledisk): where each
// sits on the diskette decides where it goes in raw order.

#include <cstdint>
#include <vector>

#include "drive/decoded_image.h"

namespace diskcat::drive {

// One sector as an image records it.
struct RecordedSector {
  std::uint8_t cylinder = 0;
  std::uint8_t head = 0;  // 0 or 1
  std::uint8_t number = 0;
  std::uint32_t size = 0;
  SectorState state = SectorState::kMissing;  // kMissing: recorded without its data
  bool filled = false;                        // every byte is `fill`
  std::uint8_t fill = 0;
  std::uint32_t at = 0;  // where its bytes start in the image's bytes, unless filled
};

// Lays the sectors out in raw order (cylinder, head, sector) over `bytes`, which the image keeps.
// The geometry is that of the first sector's size: numbers from the lowest seen to the highest,
// every cylinder up to the highest seen, one head or two; sectors of another size are left out,
// and any place no sector fills is kMissing.
// A sector recorded twice (a tool that read it again) keeps a good copy over one with a data
// error, and the first good copy when both are good: a later good read adds nothing, a failed
// one must not hide a good one.
// Throws DriveError(kGeneralFailure) when no sector is recorded, or the layout holds more than
// `max_bytes`.
DecodedImage LayOutSectors(const std::vector<RecordedSector>& sectors, std::vector<std::uint8_t> bytes,
                           std::uint64_t max_bytes);

}  // namespace diskcat::drive
