#pragma once
// A diskette image decoded into memory as the sectors it stands for, in raw order (cylinder, head,
// sector), with the sectors the image records as unreadable, and the read-only medium over it.
// Sectors point into the bytes they were decoded from, so an image of mostly empty, compressed
// sectors never becomes a diskette's worth of memory.

#include <cstdint>
#include <vector>

#include "drive/medium.h"

namespace diskcat::drive {

// The largest image, packed or decoded, that is taken into memory: far above any diskette.
inline constexpr std::uint64_t kMaxImageBytes = 64ull << 20;

enum class SectorState : std::uint8_t {
  kGood = 0,
  kDataError = 1,  // recorded with a data error: reads as "Data error"
  kMissing = 2,    // not in the image (unavailable, or never recorded): "Sector not found"
};

struct DecodedSector {
  std::uint32_t at = 0;  // where its bytes start in DecodedImage::bytes, unless filled
  SectorState state = SectorState::kMissing;
  bool filled = false;  // every byte is `fill`
  std::uint8_t fill = 0;
};

struct DecodedImage {
  std::uint32_t sector_bytes = 512;
  std::vector<std::uint8_t> bytes;      // what the sectors' bytes are taken from
  std::vector<DecodedSector> sectors;   // every sector of the diskette

  // `raw` holds the sectors one after another; `states` is one per sector, or empty for all good.
  static DecodedImage FromRaw(std::vector<std::uint8_t> raw, std::uint32_t sector_bytes,
                              const std::vector<SectorState>& states = {});
};

// Reads the decoded sectors; a read that touches a recorded fault throws it. Writes are refused:
// the image format is read-only.
class DecodedMedium : public Medium {
 public:
  explicit DecodedMedium(DecodedImage image) : image_(std::move(image)) {}
  std::uint64_t Size() const override { return std::uint64_t{image_.sector_bytes} * image_.sectors.size(); }

 protected:
  void ReadChecked(std::uint64_t offset, std::vector<std::uint8_t>& out) override;

 private:
  DecodedImage image_;
};

}  // namespace diskcat::drive
