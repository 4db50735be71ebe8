#include "drive/flux/flux_track.h"

#include <algorithm>

namespace diskcat::drive::flux {

bool FluxTrack::AddRevolution(const std::vector<std::uint32_t>& intervals) {
  if (revolution_ends.size() >= kMaxRevolutions || intervals_ns.size() >= kMaxTrackTransitions) return false;
  const std::size_t room = kMaxTrackTransitions - intervals_ns.size();
  const std::size_t taken = std::min(room, intervals.size());
  if (taken == 0) return true;
  intervals_ns.insert(intervals_ns.end(), intervals.begin(), intervals.begin() + static_cast<std::ptrdiff_t>(taken));
  revolution_ends.push_back(intervals_ns.size());
  return taken == intervals.size();
}

}  // namespace diskcat::drive::flux
