#pragma once
// One KryoFlux stream file (trackNN.S.raw): the bytes the device sent for one track. In-stream
// blocks carry flux counts of the sample clock (one, two or three bytes, with 65536 added by an
// overflow block, and no-op blocks); out-of-band blocks (0Dh, type, 16-bit length) carry the
// stream's positions, the index pulses (with the stream position of the flux they fell in), the
// stream's end, text such as the clock rates, and the end of the file.

#include <cstdint>
#include <span>

#include "drive/flux/flux_track.h"

namespace diskcat::drive::flux {

bool LooksLikeKryoFluxStream(std::span<const std::uint8_t> head);

// The flux of the stream, one revolution from each index pulse to the next (what comes before
// the first and after the last as revolutions of their own, so that no flux is lost). A stream
// cut short, or with blocks that make no sense, ends where its flux stops making sense.
FluxTrack ReadKryoFluxStream(std::span<const std::uint8_t> stream);

}  // namespace diskcat::drive::flux
