#pragma once
// One track of a flux capture as the decoder takes it: the time between flux transitions, in
// nanoseconds, of every revolution captured, one after another as the head saw them, and where
// each revolution ends. Every container gives its tracks in this form, within the limits below,
// whatever its file claims.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace diskcat::drive::flux {

// A diskette track turns in 167 to 200 ms and holds at most some 100,000 transitions; a capture
// keeps a few revolutions. What lies beyond these is never read, so a track of a gigabyte of flux
// costs no more than a long capture.
inline constexpr std::size_t kMaxRevolutions = 32;
inline constexpr std::size_t kMaxTrackTransitions = 2u << 20;

// The encodings of IBM PC diskettes: double density (MFM) and, rarely, single density (FM).
enum class Encoding : std::uint8_t { kMfm, kFm };

struct FluxTrack {
  std::vector<std::uint32_t> intervals_ns;
  // Indexes into intervals_ns where each revolution ends, in increasing order; the last one is
  // intervals_ns.size(). Empty when the track holds no flux.
  std::vector<std::size_t> revolution_ends;

  bool Empty() const { return intervals_ns.empty(); }
  // Appends one revolution, cut to what the limits leave room for. False once the limits are
  // reached, when nothing more should be added.
  bool AddRevolution(const std::vector<std::uint32_t>& intervals);
  // Replaces `out` with revolution `revolution`; false when there is none.
  bool CopyRevolution(std::size_t revolution, std::vector<std::uint32_t>& out) const;
};

// For a container read a whole track at a time: the track last read, served a revolution at a
// time.
class HeldTrack {
 public:
  // Revolution `revolution` of (cylinder, head) into `out`; `read_whole` reads the track when it
  // is not the one held. False when the track has no such revolution.
  template <typename ReadWhole>
  bool Revolution(unsigned cylinder, unsigned head, std::size_t revolution, std::vector<std::uint32_t>& out,
                  ReadWhole read_whole) {
    if (held_ != std::pair(cylinder, head)) {
      track_ = read_whole();
      held_ = std::pair(cylinder, head);
    }
    return track_.CopyRevolution(revolution, out);
  }

 private:
  std::optional<std::pair<unsigned, unsigned>> held_;
  FluxTrack track_;
};

}  // namespace diskcat::drive::flux
