#pragma once
// Every image format drive A: reads, and the one an image is in, told by its content alone.

#include <cstdint>
#include <span>

#include "drive/image_format.h"

namespace diskcat::drive {

// The formats in the order they are probed; raw, which takes anything, comes last.
std::span<const ImageFormat* const> ImageFormats();

// The first format whose probe takes the image: `head` is its start (up to kFormatProbeBytes of
// it), `total` its whole size.
const ImageFormat& FormatOf(std::span<const std::uint8_t> head, std::uint64_t total);

}  // namespace diskcat::drive
