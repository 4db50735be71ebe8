#pragma once
// Turns an image that is not raw into the raw sectors it stands for.

#include <cstdint>
#include <optional>
#include <vector>

#include "drive/decoded_image.h"
#include "drive/image_format.h"

namespace diskcat::drive {

// `file` is a whole image of `format`. An image that wraps another (gzip) is unwrapped and its
// content told again (a compressed ImageDisk image is decoded further). Empty when the bytes are,
// in the end, a raw image: `file` then holds them. Throws DriveError(kGeneralFailure) when they
// cannot be decoded.
std::optional<DecodedImage> DecodeImage(const ImageFormat& format, std::vector<std::uint8_t>& file);

}  // namespace diskcat::drive
