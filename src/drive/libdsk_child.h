#pragma once
// The part of a libdsk decode that runs inside the confined child, and the record it leaves in
// the memory file for the parent: a header (magic, sector size, sector count), the sectors in raw
// order, then one SectorState byte per sector.

#include <cstdint>

namespace diskcat::drive {

inline constexpr std::uint32_t kDecodedMagic = 0x49444B44;  // "DKDI"
inline constexpr std::uint64_t kDecodedHeaderBytes = 16;

// Opens the image on descriptor `image_fd` as libdsk's `type`, reads every sector of the geometry
// it finds, and writes the record to `out_fd`. Returns 0 when a record was written.
int DecodeInChild(int image_fd, int out_fd, const char* type);

}  // namespace diskcat::drive
