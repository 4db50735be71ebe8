#pragma once
// HxC (.hfe) bitstream images, version 1 ("HXCPICFE") and version 3 ("HXCHFEV3"): a 512-byte
// header (tracks, sides, bit rate), a table of tracks (offset in 512-byte blocks, length in bytes
// of both sides), and per track blocks of 512 bytes, the first 256 of each side 0's cells and the
// next 256 side 1's, the first cell in each byte's lowest bit. Version 3 puts opcodes in the
// stream (bytes F0h to F4h: no-op, index, bit rate, bits skipped, weak byte).
// The cells become flux intervals at the header's bit rate, so that one decoder serves every
// container; the one revolution stored is given twice, as the loop the emulator plays.

#include <memory>
#include <span>

#include "drive/flux/capture_bytes.h"
#include "drive/flux/flux_capture.h"

namespace diskcat::drive::flux {

bool LooksLikeHfe(std::span<const std::uint8_t> head);

// Throws DriveError(kGeneralFailure) when the header or the track table is cut or unusable.
std::unique_ptr<FluxCapture> OpenHfe(std::unique_ptr<CaptureBytes> file);

}  // namespace diskcat::drive::flux
