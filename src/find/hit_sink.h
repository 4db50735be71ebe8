#pragma once
// Where the hits of a search go: straight to the output, or into duplicate groups.

#include "find/hit.h"

namespace diskcat::find {

class HitSink {
 public:
  virtual ~HitSink() = default;
  // A volume line starts a new diskette (also for each "[]", a diskette of its own).
  virtual void StartDiskette(std::string_view volume) = 0;
  virtual void Take(const Hit& hit) = 0;
  // All catalogues have been read. Returns whether anything was found.
  virtual bool Finish() = 0;
};

}  // namespace diskcat::find
