#include "drive/decoded_image.h"

#include <algorithm>
#include <cstring>

#include "drive/drive_error.h"

namespace diskcat::drive {

DecodedMedium::DecodedMedium(DecodedImage image) : image_(std::move(image)) {
  const bool all_good = std::all_of(image_.states.begin(), image_.states.end(),
                                    [](SectorState state) { return state == SectorState::kGood; });
  if (all_good) image_.states.clear();
}

void DecodedMedium::ReadChecked(std::uint64_t offset, std::vector<std::uint8_t>& out) {
  if (!image_.states.empty()) {
    const std::uint64_t first = offset / image_.sector_bytes;
    const std::uint64_t last = std::min<std::uint64_t>((offset + out.size() - 1) / image_.sector_bytes,
                                                       image_.states.size() - 1);
    for (std::uint64_t sector = first; sector <= last && sector < image_.states.size(); ++sector) {
      if (image_.states[sector] == SectorState::kDataError) throw DriveError(DriveFault::kDataError);
      if (image_.states[sector] == SectorState::kMissing) throw DriveError(DriveFault::kSectorNotFound);
    }
  }
  std::memcpy(out.data(), image_.bytes.data() + offset, out.size());
}

}  // namespace diskcat::drive
