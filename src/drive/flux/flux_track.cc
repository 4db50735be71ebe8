/*
 * Stores a track's revolutions back to back in one array, with the index where each ends, so that
 * one is copied out by slicing between two neighbouring ends.
 */
#include "drive/flux/flux_track.h"

#include <algorithm>

namespace diskcat::drive::flux {

bool FluxTrack::AddRevolution(const std::vector<std::uint32_t>& intervals) {
  if (revolution_ends.size() >= kMaxRevolutions || intervals_ns.size() >= kMaxTrackTransitions) return false;
  const std::size_t room = kMaxTrackTransitions - intervals_ns.size();
  const std::size_t taken = std::min(room, intervals.size());
  // An empty revolution records no end, which keeps the ends strictly increasing, but is no reason
  // to stop adding.
  if (taken == 0) return true;
  intervals_ns.insert(intervals_ns.end(), intervals.begin(), intervals.begin() + static_cast<std::ptrdiff_t>(taken));
  revolution_ends.push_back(intervals_ns.size());
  return taken == intervals.size();
}

bool FluxTrack::CopyRevolution(std::size_t revolution, std::vector<std::uint32_t>& out) const {
  if (revolution >= revolution_ends.size()) return false;
  // Ends of 100 and 250 make revolution 1 the intervals 100 to 249.
  const std::size_t start = revolution == 0 ? 0 : revolution_ends[revolution - 1];
  out.assign(intervals_ns.begin() + static_cast<std::ptrdiff_t>(start),
             intervals_ns.begin() + static_cast<std::ptrdiff_t>(revolution_ends[revolution]));
  return true;
}

}  // namespace diskcat::drive::flux
