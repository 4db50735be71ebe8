#pragma once
// gzip-compressed images, inflated into memory.

#include <cstdint>
#include <span>
#include <vector>

#include "drive/image_format.h"

namespace diskcat::drive {

// The format's entry in the table: a file that starts with 1Fh 8Bh, whose content is told again.
extern const ImageFormat kGzipImage;

// The bytes a gzip file (one member or several, one after another) holds. A file cut short gives
// what it holds before the cut; zeros after the last member are padding, as gzip(1) takes them.
// A stream that is corrupt, is followed by anything else, or is larger than `max_bytes` once
// inflated throws DriveError(kGeneralFailure).
std::vector<std::uint8_t> Gunzip(std::span<const std::uint8_t> packed, std::uint64_t max_bytes);

}  // namespace diskcat::drive
