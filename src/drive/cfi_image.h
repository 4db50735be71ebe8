#pragma once
// CFI images: the tracks one after another, side 0 before side 1 of each cylinder, each a 16-bit
// length and then run-length coded blocks (a 16-bit count, then that many bytes as they are, or
// with the top bit set, one byte repeated count & 7FFFh times). The file records no geometry: the
// tracks laid end to end are the raw image.

#include <cstdint>
#include <vector>

#include "drive/decoded_image.h"

namespace diskcat::drive {

// Throws DriveError(kGeneralFailure) for a file that is not such a sequence of whole tracks, all
// of one size in whole 512-byte sectors, or stands for more than kMaxImageBytes.
DecodedImage DecodeCfi(const std::vector<std::uint8_t>& file);

}  // namespace diskcat::drive
