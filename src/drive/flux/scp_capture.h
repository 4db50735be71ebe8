#pragma once
// SuperCard Pro (.scp) captures: a header with the revolutions per track and the time
// resolution, a table of track offsets (track = cylinder * 2 + head), and per track a "TRK"
// header listing each revolution's duration, transition count and data offset; each interval is
// a big-endian 16-bit count of ticks, 0 adding 65536 ticks to the next.

#include <memory>
#include <span>

#include "drive/flux/capture_bytes.h"
#include "drive/flux/flux_capture.h"

namespace diskcat::drive::flux {

bool LooksLikeScp(std::span<const std::uint8_t> head);

// Reads the header and its table; a track is read when asked for. Throws DriveError
// (kGeneralFailure) when the header or the table is cut or unusable.
std::unique_ptr<FluxCapture> OpenScp(std::unique_ptr<CaptureBytes> file);

}  // namespace diskcat::drive::flux
