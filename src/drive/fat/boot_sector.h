#pragma once
// The boot sector's parameter block, validated, and the volume layout it gives.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace diskcat::fat {

enum class FatType { kFat12, kFat16, kFat32 };

struct VolumeLayout {
  FatType type = FatType::kFat12;
  std::uint32_t bytes_per_sector = 0;
  std::uint32_t sectors_per_cluster = 0;
  std::uint64_t fat_offset = 0;         // first FAT, in bytes from the start of the volume
  std::uint64_t fat_bytes = 0;          // size of one FAT
  std::uint64_t root_offset = 0;        // FAT12/16: the fixed root directory
  std::uint64_t root_bytes = 0;         // FAT12/16: its size
  std::uint32_t root_cluster = 0;       // FAT32: first cluster of the root directory
  std::uint64_t data_offset = 0;        // cluster 2
  std::uint32_t cluster_count = 0;      // data clusters, numbered 2 .. cluster_count + 1
  std::optional<std::uint32_t> serial;  // only with an extended parameter block
  bool by_media_byte = false;           // a DOS 1.x diskette, its layout told by the media byte

  std::uint64_t ClusterBytes() const { return std::uint64_t{bytes_per_sector} * sectors_per_cluster; }
  std::uint64_t ClusterOffset(std::uint32_t cluster) const {
    return data_offset + std::uint64_t{cluster - 2} * ClusterBytes();
  }
};

// Whether `sector`, the first sector of a diskette, has the shape of a boot sector at all: it starts
// with a jump (EBh or E9h) or ends with the signature 55h AAh. Either one is enough: the earliest
// DOS wrote no signature, and a diskette whose start was wiped may keep only the signature. A
// sector with neither is no diskette's, rather than a damaged one.
bool LooksLikeBootSector(std::span<const std::uint8_t> sector);
// Validates the boot sector's parameter block against itself: every offset of the layout it gives
// is consistent, though an image or drive cut short may end before some of them. Throws
// DriveError(kGeneralFailure) on anything that is not a sound FAT volume.
VolumeLayout ParseBootSector(const std::vector<std::uint8_t>& sector);
// The layout of a DOS 1.x diskette, told by the media byte that starts its FAT (`fat_start`, the
// first bytes of the sector after the boot sector), as DOS does when the boot sector holds no
// valid parameter block. Empty when the bytes name no such diskette.
std::optional<VolumeLayout> LayoutFromMediaByte(std::span<const std::uint8_t> fat_start);

}  // namespace diskcat::fat
