#pragma once
// A track's flux turned into its sectors: the revolutions are decoded as the one stream the head
// saw, so that a sector across an index pulse is read whole, and a sector bad in one revolution
// is read again in the next.

#include <functional>

#include "drive/flux/flux_track.h"
#include "drive/flux/track_sectors.h"

namespace diskcat::drive::flux {

struct CellTiming {
  Encoding encoding = Encoding::kMfm;
  double cell_ns = 1000;
};

// Asked at the end of each revolution (but the last) whether what was found is all that is
// wanted; decoding then stops early.
using EnoughFound = std::function<bool(const TrackSectors&)>;

TrackSectors DecodeTrack(const FluxTrack& track, const CellTiming& timing, const EnoughFound& enough = {});

}  // namespace diskcat::drive::flux
