#pragma once
// CFI images: the tracks one after another, side 0 before side 1 of each cylinder, each a 16-bit
// length and then run-length coded blocks (a 16-bit count, then that many bytes as they are, or
// with the top bit set, one byte repeated count & 7FFFh times). The file records no geometry: the
// tracks laid end to end are the raw image.

#include <cstdint>
#include <vector>

#include "drive/decoded_image.h"
#include "drive/image_format.h"

namespace diskcat::drive {

// The format's entry in the table. CFI has no magic: a file is taken for one when its first track
// is whole and every whole track seen is sound, a whole number of 512-byte sectors, all the same
// size.
extern const ImageFormat kCfiImage;

// The sectors the tracks stand for. A file cut inside a track keeps the sectors of that track
// decoded before the cut; those after it are past the image's end. Throws
// DriveError(kGeneralFailure) for a file whose first track is not whole, whose tracks are not
// sound, of one size in whole 512-byte sectors, or that stands for more than kMaxImageBytes.
DecodedImage DecodeCfi(const std::vector<std::uint8_t>& file);

}  // namespace diskcat::drive
