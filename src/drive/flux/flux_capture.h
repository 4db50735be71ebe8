#pragma once
// A container of flux captures: the tracks it holds, by physical cylinder and head.

#include <cstdint>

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
  // The track's flux; empty when the container does not hold it or it cannot be read (cut,
  // damaged). Throws DriveError only when the file itself cannot be read.
  virtual FluxTrack ReadTrack(unsigned cylinder, unsigned head) = 0;
};

}  // namespace diskcat::drive::flux
