/*
 * Turns a flat run of sectors into a sector table and serves byte ranges from it. Each table entry
 * gives a start in the shared byte buffer or a fill value, and a read goes over its sectors twice:
 * once for recorded faults, then to copy.
 */
#include "drive/decoded_image.h"

#include <algorithm>
#include <cstring>

#include "drive/drive_error.h"

namespace diskcat::drive {

DecodedImage DecodedImage::FromRaw(std::vector<std::uint8_t> raw, std::uint32_t sector_bytes,
                                   const std::vector<SectorState>& states) {
  DecodedImage image;
  image.sector_bytes = sector_bytes;
  // A tail shorter than one sector gets no entry, so 1300 bytes at 512 give two sectors.
  const std::size_t count = raw.size() / sector_bytes;
  image.sectors.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    image.sectors[i].at = static_cast<std::uint32_t>(i * sector_bytes);
    image.sectors[i].state = i < states.size() ? states[i] : SectorState::kGood;
  }
  image.bytes = std::move(raw);
  return image;
}

void DecodedMedium::ReadChecked(std::uint64_t offset, std::vector<std::uint8_t>& out) {
  const std::uint64_t size = image_.sector_bytes;
  // The range must be non-empty and lie inside Size(). At 512 bytes a sector, 600 bytes from
  // offset 700 touch sectors 1 and 2: 324 bytes from 188 on, then 276.
  const std::uint64_t first = offset / size, last = (offset + out.size() - 1) / size;
  // Every sector is checked before any byte is copied: a read either has all its sectors or fails.
  for (std::uint64_t n = first; n <= last; ++n) {
    const SectorState state = image_.sectors[n].state;
    if (state == SectorState::kDataError) throw DriveError(DriveFault::kDataError);
    if (state == SectorState::kMissing) throw DriveError(DriveFault::kSectorNotFound);
  }
  std::uint8_t* to = out.data();
  for (std::uint64_t n = first; n <= last; ++n) {
    const DecodedSector& sector = image_.sectors[n];
    const std::uint64_t from = n == first ? offset - n * size : 0;
    const std::uint64_t length = std::min<std::uint64_t>(size - from, static_cast<std::uint64_t>(out.data() + out.size() - to));
    if (sector.filled) {
      std::memset(to, sector.fill, length);
    } else {
      std::memcpy(to, image_.bytes.data() + sector.at + from, length);
    }
    to += length;
  }
}

}  // namespace diskcat::drive
