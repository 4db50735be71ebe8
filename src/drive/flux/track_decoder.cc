/*
 * Runs revolutions through cell recovery and then the search for sectors, carrying the recovery
 * state, the cells and the count of marks read from one Feed to the next, so revolutions must be
 * fed in the order they were captured.
 */
#include "drive/flux/track_decoder.h"

namespace diskcat::drive::flux {

TrackDecoder::TrackDecoder(const CellTiming& timing) : timing_(timing), recovery_(timing.encoding, timing.cell_ns) {}

bool TrackDecoder::Feed(std::span<const std::uint32_t> revolution) {
  if (revolutions_ >= kMaxRevolutions || transitions_ >= kMaxTrackTransitions) return false;
  // The check above keeps this subtraction from wrapping. A revolution that crosses the limit is
  // cut and still decoded; the next Feed returns false.
  revolution = revolution.first(std::min(revolution.size(), kMaxTrackTransitions - transitions_));
  ++revolutions_;
  transitions_ += revolution.size();
  if (cells_.words.empty()) cells_.words.reserve(revolution.size() / 12 + 16);
  recovery_.Feed(revolution, cells_);
  found_.ReadFields(cells_, timing_.encoding);
  return true;
}

TrackSectors DecodeTrack(const FluxTrack& track, const CellTiming& timing, const EnoughFound& enough) {
  TrackDecoder decoder(timing);
  std::vector<std::uint32_t> revolution;
  for (std::size_t r = 0; track.CopyRevolution(r, revolution); ++r) {
    // Calling an empty `enough` would throw, hence the test before the call.
    if (!decoder.Feed(revolution) || (enough && enough(decoder.found()))) break;
  }
  return std::move(decoder.found());
}

void DecodeRevolutions(FluxCapture& capture, unsigned cylinder, unsigned head, std::size_t first, TrackDecoder& decoder,
                       const EnoughFound& enough, std::vector<std::uint32_t>& scratch) {
  for (std::size_t r = first; capture.ReadRevolution(cylinder, head, r, scratch); ++r) {
    if (!decoder.Feed(scratch) || (enough && enough(decoder.found()))) return;
  }
}

}  // namespace diskcat::drive::flux
