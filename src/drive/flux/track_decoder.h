#pragma once
// A track's flux turned into its sectors: the revolutions are decoded as the one stream the head
// saw, so that a sector across an index pulse is read whole, and a sector bad in one revolution
// is read again in the next.

#include <functional>
#include <span>

#include "drive/flux/cell_recovery.h"
#include "drive/flux/flux_capture.h"
#include "drive/flux/flux_track.h"
#include "drive/flux/track_sectors.h"

namespace diskcat::drive::flux {

struct CellTiming {
  Encoding encoding = Encoding::kMfm;
  double cell_ns = 1000;
};

class TrackDecoder {
 public:
  explicit TrackDecoder(const CellTiming& timing);
  // Decodes one more revolution. False once the track's limits are reached: the rest is not read.
  bool Feed(std::span<const std::uint32_t> revolution);
  const TrackSectors& found() const { return found_; }
  TrackSectors& found() { return found_; }
  const CellTiming& timing() const { return timing_; }
  std::size_t revolutions() const { return revolutions_; }
  // Whether the flux so far ends inside a sector.
  bool SectorOpen() const { return found_.SectorOpen(cells_); }

 private:
  CellTiming timing_;
  CellRecovery recovery_;
  CellStream cells_;
  TrackSectors found_;
  std::size_t revolutions_ = 0;
  std::size_t transitions_ = 0;
};

// Asked after each revolution whether what was found is all that is wanted; decoding then stops.
using EnoughFound = std::function<bool(const TrackSectors&)>;

TrackSectors DecodeTrack(const FluxTrack& track, const CellTiming& timing, const EnoughFound& enough = {});

// Feeds `decoder` the track's revolutions from `first` on, until the capture holds no more, the
// limits are reached, or `enough` says so. `scratch` is reused for the revolutions' intervals.
void DecodeRevolutions(FluxCapture& capture, unsigned cylinder, unsigned head, std::size_t first, TrackDecoder& decoder,
                       const EnoughFound& enough, std::vector<std::uint32_t>& scratch);

}  // namespace diskcat::drive::flux
