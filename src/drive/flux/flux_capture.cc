/*
 * Gathers revolutions in order until the container gives no more, the track declines one or
 * kMaxRevolutions is reached.
 */
#include "drive/flux/flux_capture.h"

namespace diskcat::drive::flux {

FluxTrack FluxCapture::ReadTrack(unsigned cylinder, unsigned head) {
  FluxTrack track;
  std::vector<std::uint32_t> intervals;
  for (std::size_t r = 0; r < kMaxRevolutions && ReadRevolution(cylinder, head, r, intervals); ++r) {
    if (!track.AddRevolution(intervals)) break;
  }
  return track;
}

}  // namespace diskcat::drive::flux
