#pragma once
// A software phase-locked loop: each interval between flux transitions is a whole number of bit
// cells, and the cell length follows what the intervals show, within a band about the nominal
// one, so that a spindle a few percent off and timing jitter still give the cells written.
// Address marks are found as the cells go by.

#include <cstdint>
#include <span>

#include "drive/flux/cell_stream.h"
#include "drive/flux/flux_track.h"

namespace diskcat::drive::flux {

class CellRecovery {
 public:
  CellRecovery(Encoding encoding, double nominal_cell_ns);
  // Adds the cells of `intervals_ns` to `out` (and the marks among them), carrying the loop's
  // state on from the last call.
  void Feed(std::span<const std::uint32_t> intervals_ns, CellStream& out);

 private:
  bool MarkEnds() const;
  // Takes in one interval of `run` cells.
  void Learn(double interval, std::uint64_t run);

  Encoding encoding_;
  double nominal_;
  double cell_;
  double per_ns_;  // 1 / cell_
  double batch_ns_ = 0, batch_cells_ = 0;
  unsigned batch_count_ = 0;
  std::uint64_t recent_ = 0;  // the latest cells, the newest lowest
};

// No more cells than this are taken from one track: far beyond a few revolutions of any diskette,
// so noise or a long silence cannot make the stream grow without bound.
inline constexpr std::uint64_t kMaxTrackCells = std::uint64_t{48} << 20;

}  // namespace diskcat::drive::flux
