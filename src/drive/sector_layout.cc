/*
 * Turns a list of recorded sectors into a table ordered by place on the diskette, leaving the data
 * bytes where they are. One pass over the list fixes the geometry and a second places each sector
 * by it; both skip the same sizes, so an index never falls outside the table.
 */
#include "drive/sector_layout.h"

#include <algorithm>

#include "drive/drive_error.h"

namespace diskcat::drive {
namespace {

struct Geometry {
  std::uint32_t sector_bytes = 0;
  // Starts at the highest number a byte holds, so the first sector counted lowers it to its own.
  std::uint32_t first_number = 255;
  std::uint32_t per_track = 0;
  std::uint32_t heads = 1;
  std::uint32_t cylinders = 0;
  std::uint64_t Sectors() const { return std::uint64_t{cylinders} * heads * per_track; }
  std::uint64_t IndexOf(const RecordedSector& s) const {
    // With 2 heads and 9 sectors numbered from 1, cylinder 1, head 0, number 3 gives (1 * 2 + 0) *
    // 9 + 2 = 20.
    return (std::uint64_t{s.cylinder} * heads + s.head) * per_track + (s.number - first_number);
  }
};

Geometry GeometryOf(const std::vector<RecordedSector>& sectors) {
  Geometry geometry;
  std::uint32_t last_number = 0;
  for (const RecordedSector& sector : sectors) {
    if (geometry.sector_bytes == 0) geometry.sector_bytes = sector.size;
    if (sector.size != geometry.sector_bytes) continue;
    geometry.first_number = std::min<std::uint32_t>(geometry.first_number, sector.number);
    last_number = std::max<std::uint32_t>(last_number, sector.number);
    geometry.heads = std::max<std::uint32_t>(geometry.heads, sector.head + 1u);
    geometry.cylinders = std::max<std::uint32_t>(geometry.cylinders, sector.cylinder + 1u);
  }
  // Also guards the subtraction below, which would wrap with last_number still 0 and first_number
  // 255.
  if (geometry.sector_bytes == 0) throw DriveError(DriveFault::kGeneralFailure);
  geometry.per_track = last_number - geometry.first_number + 1;
  return geometry;
}

// Whether `copy` is to take the place of what `placed` holds so far.
bool Replaces(const DecodedSector& placed, const RecordedSector& copy) {
  if (copy.state == SectorState::kMissing) return false;
  return placed.state == SectorState::kMissing ||
         (placed.state == SectorState::kDataError && copy.state == SectorState::kGood);
}

}  // namespace

DecodedImage LayOutSectors(const std::vector<RecordedSector>& sectors, std::vector<std::uint8_t> bytes,
                           std::uint64_t max_bytes) {
  const Geometry geometry = GeometryOf(sectors);
  // Checked before the table is allocated: a single sector numbered 255 beside 1 to 9 stretches
  // every track to 255 places.
  if (geometry.Sectors() * geometry.sector_bytes > max_bytes) throw DriveError(DriveFault::kGeneralFailure);
  DecodedImage image;
  image.sector_bytes = geometry.sector_bytes;
  image.sectors.resize(geometry.Sectors());
  for (const RecordedSector& sector : sectors) {
    if (sector.size != geometry.sector_bytes) continue;
    DecodedSector& placed = image.sectors[geometry.IndexOf(sector)];
    if (!Replaces(placed, sector)) continue;
    placed.state = sector.state;
    placed.filled = sector.filled;
    placed.fill = sector.fill;
    placed.at = sector.filled ? 0 : sector.at;
  }
  image.bytes = std::move(bytes);
  return image;
}

}  // namespace diskcat::drive
