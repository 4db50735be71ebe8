#pragma once
// The part of a libdsk decode that runs in the sandbox, as a role of whichever program reads
// images, and the record it leaves in the memory file for its starter: a header (magic, sector
// size, sector count), the sectors in raw order, then one SectorState byte per sector.
//
// The role takes libdsk's name of the image's type as its one argument, the image on descriptor 3
// and the memory file for the record on descriptor 4.

#include <cstdint>

#include "posix/sandbox_role.h"

namespace diskcat::drive {

inline constexpr std::uint32_t kDecodedMagic = 0x49444B44;  // "DKDI"
inline constexpr std::uint64_t kDecodedHeaderBytes = 16;

inline constexpr int kLibdskImageFd = 3;
inline constexpr int kLibdskRecordFd = 4;

extern const posix::SandboxRole kLibdskRole;

}  // namespace diskcat::drive
