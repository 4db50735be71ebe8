#pragma once
// gzip-compressed images, inflated into memory.

#include <cstdint>
#include <span>
#include <vector>

namespace diskcat::drive {

// The bytes a gzip file (one member or several, one after another) holds. A stream that is
// corrupt, cut short or larger than `max_bytes` once inflated throws DriveError(kGeneralFailure).
std::vector<std::uint8_t> Gunzip(std::span<const std::uint8_t> packed, std::uint64_t max_bytes);

}  // namespace diskcat::drive
