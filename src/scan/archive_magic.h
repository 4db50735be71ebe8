#pragma once
// Whether a file's first bytes are those of an archive or a compressed stream (which may hold a
// tar), so that only such files are handed to the archive reader and images are read directly.

#include <cstdint>
#include <span>

namespace diskcat::scan {

inline constexpr std::size_t kArchiveMagicBytes = 512;

// `start` holds the file's first bytes (up to kArchiveMagicBytes; fewer for a short file).
bool MayBeArchive(std::span<const std::uint8_t> start);

}  // namespace diskcat::scan
