#pragma once
// A diskette image decoded into memory as the raw sectors it stands for, with the sectors the
// image records as unreadable, and the read-only medium over it.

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

struct DecodedImage {
  std::vector<std::uint8_t> bytes;  // the sectors in raw order: cylinder, head, sector
  std::uint32_t sector_bytes = 512;
  std::vector<SectorState> states;  // one per sector, or empty when every sector is good
};

// Reads the decoded sectors; a read that touches a recorded fault throws it. Writes are refused:
// the image format is read-only.
class DecodedMedium : public Medium {
 public:
  explicit DecodedMedium(DecodedImage image);
  std::uint64_t Size() const override { return image_.bytes.size(); }

 protected:
  void ReadChecked(std::uint64_t offset, std::vector<std::uint8_t>& out) override;

 private:
  DecodedImage image_;
};

}  // namespace diskcat::drive
