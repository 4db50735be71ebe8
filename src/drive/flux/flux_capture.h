#pragma once
// A container of flux captures: the tracks it holds, by physical cylinder and head, read one
// revolution at a time, so that a track whose sectors all read well in its first revolutions
// costs no more than those.

#include <cstdint>
#include <vector>

#include "drive/flux/flux_track.h"

namespace diskcat::drive::flux {

// No PC diskette drive steps past cylinder 85; a container claiming more holds no more of them.
inline constexpr unsigned kMaxCylinders = 86;

class FluxCapture {
 public:
  virtual ~FluxCapture() = default;
  // One past the highest cylinder held (at most kMaxCylinders), and the heads (1 or 2).
  virtual unsigned Cylinders() const = 0;
  virtual unsigned Heads() const = 0;
  // Replaces `intervals` with revolution `revolution` of the track (counted from 0), which follow
  // each other as the head saw them. False when the container holds no such revolution, or it
  // cannot be read (cut, damaged). Throws DriveError only when the file itself cannot be read.
  virtual bool ReadRevolution(unsigned cylinder, unsigned head, std::size_t revolution,
                              std::vector<std::uint32_t>& intervals) = 0;
  // Every revolution of the track, within the limits of FluxTrack.
  FluxTrack ReadTrack(unsigned cylinder, unsigned head);
};

}  // namespace diskcat::drive::flux
