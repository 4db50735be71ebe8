#pragma once
// Every image format drive A: reads, and the one an image is in, told by its content alone.

#include <cstdint>
#include <span>

#include "drive/image_format.h"

namespace diskcat::drive {

// The first format of the table whose probe takes the image (raw, probed last, takes anything).
// `head` is the image's start (up to kFormatProbeBytes of it), `total` its whole size.
const ImageFormat& FormatOf(std::span<const std::uint8_t> head, std::uint64_t total);

// 0 when FormatOf tells the format of an image of `total` bytes from `head`, its start read so
// far, as it would from the first kFormatProbeBytes; else how many first bytes (more than
// head.size()) it needs to be shown first.
std::size_t FormatStartNeeded(std::span<const std::uint8_t> head, std::uint64_t total);

}  // namespace diskcat::drive
