#include "drive/flux/track_decoder.h"

#include <span>

#include "drive/flux/cell_recovery.h"

namespace diskcat::drive::flux {

TrackSectors DecodeTrack(const FluxTrack& track, const CellTiming& timing, const EnoughFound& enough) {
  TrackSectors found;
  CellStream cells;
  cells.words.reserve(track.intervals_ns.size() / 16 + 1);
  CellRecovery recovery(timing.encoding, timing.cell_ns);
  const std::span<const std::uint32_t> all(track.intervals_ns);
  std::size_t start = 0;
  for (std::size_t r = 0; r < track.revolution_ends.size(); ++r) {
    const std::size_t end = track.revolution_ends[r];
    if (end < start || end > all.size()) break;
    recovery.Feed(all.subspan(start, end - start), cells);
    start = end;
    const bool last = r + 1 == track.revolution_ends.size();
    found.ReadFields(cells, timing.encoding, last);
    if (!last && enough && enough(found)) break;
  }
  return found;
}

}  // namespace diskcat::drive::flux
