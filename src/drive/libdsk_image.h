#pragma once
// Diskette images read through libdsk (CopyQM, CPC DSK and extended DSK). libdsk
// is not safe on hostile files, so it runs in a confined child that writes the raw sectors into a
// memory file; a child that crashes, runs out of a limit or finds nothing is a general failure.

#include <cstdint>
#include <span>

#include "drive/decoded_image.h"

namespace diskcat::drive {

// `file` holds an image that libdsk reads with its driver `type`. Throws
// DriveError(kGeneralFailure) when it cannot be decoded.
DecodedImage DecodeWithLibdsk(const char* type, std::span<const std::uint8_t> file);

}  // namespace diskcat::drive
