#pragma once
// What a flux capture's ID fields say of its diskette: the encoding and cell length it was
// written with, its sector size and numbering, its heads and cylinders, and whether the capture
// stepped twice per cylinder (a 40-cylinder diskette in an 80-cylinder drive).

#include <cstdint>
#include <optional>
#include <vector>

#include "drive/flux/flux_capture.h"
#include "drive/flux/track_decoder.h"

namespace diskcat::drive::flux {

struct FluxGeometry {
  CellTiming timing;
  std::uint8_t size_code = 2;
  std::uint32_t first_sector = 1;
  std::uint32_t sectors_per_track = 0;
  unsigned heads = 1;
  unsigned cylinders = 0;
  unsigned step = 1;  // physical cylinders per logical one

  std::uint32_t SectorBytes() const { return 128u << size_code; }
  std::uint64_t Sectors() const { return std::uint64_t{cylinders} * heads * sectors_per_track; }
};

// The track at physical (cylinder, head), decoded.
struct DecodedTrack {
  unsigned cylinder = 0;
  unsigned head = 0;
  TrackSectors sectors;
};

// The geometry from the first tracks of `capture`. The tracks decoded on the way are added to
// `decoded`, so that they are not decoded again. Empty when no track near the start holds a
// sector. `scratch` is reused for the revolutions' intervals.
std::optional<FluxGeometry> FindGeometry(FluxCapture& capture, std::vector<DecodedTrack>& decoded,
                                         std::vector<std::uint32_t>& scratch);

}  // namespace diskcat::drive::flux
