/*
 * Turns a boot sector, or the media byte of a FAT, into a volume layout in byte offsets. Both ways
 * meet in LayoutOf: one fills the parameter block from the sector, the other from a fixed table.
 * It checks the raw sizes first, then computes where the data area starts and how many clusters
 * fit, picks the FAT type from that count, and lastly checks the fields that depend on the type.
 * Inconsistent values throw a general failure, whereas an unknown media byte gives an empty
 * result.
 */
#include "drive/fat/boot_sector.h"

#include "drive/fat/byte_order.h"
#include "drive/drive_error.h"
#include "drive/fat/fat_format.h"

namespace diskcat::fat {
namespace {


bool IsPowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// The raw fields, before anything is derived from them.
struct ParameterBlock {
  std::uint32_t bytes_per_sector;
  std::uint32_t sectors_per_cluster;
  std::uint32_t reserved_sectors;
  std::uint32_t fat_count;
  std::uint32_t root_entries;
  std::uint32_t sectors_per_fat16;
  std::uint32_t sectors_per_fat;
  std::uint64_t total_sectors;
};

// The sector must hold a whole boot sector, which ParseBootSector checks first, since the field
// readers do no bounds check.
ParameterBlock ReadParameterBlock(const std::vector<std::uint8_t>& sector) {
  ParameterBlock block;
  block.bytes_per_sector = U16At(sector, kBytesPerSectorOffset);
  block.sectors_per_cluster = sector[kSectorsPerClusterOffset];
  block.reserved_sectors = U16At(sector, kReservedSectorsOffset);
  block.fat_count = sector[kFatCountOffset];
  block.root_entries = U16At(sector, kRootEntryCountOffset);
  block.sectors_per_fat16 = U16At(sector, kSectorsPerFat16Offset);
  // The 16-bit count wins when nonzero. It is also kept by itself, because CheckTypeFields needs
  // to know which field gave the size.
  block.sectors_per_fat = block.sectors_per_fat16 != 0 ? block.sectors_per_fat16 : U32At(sector, kSectorsPerFat32Offset);
  const std::uint32_t total16 = U16At(sector, kTotalSectors16Offset);
  block.total_sectors = total16 != 0 ? total16 : U32At(sector, kTotalSectors32Offset);
  return block;
}

// Runs before any division by the sector or cluster size, so neither can be zero there.
void CheckSizes(const ParameterBlock& block) {
  const std::uint32_t bps = block.bytes_per_sector;
  if (bps < 512 || bps > 4096 || !IsPowerOfTwo(bps)) drive::FailGenerally();
  if (!IsPowerOfTwo(block.sectors_per_cluster) || block.sectors_per_cluster > 128) drive::FailGenerally();
  if (block.reserved_sectors == 0 || block.fat_count == 0) drive::FailGenerally();
  if (block.sectors_per_fat == 0 || block.total_sectors == 0) drive::FailGenerally();
}

// The cluster count alone decides the type, as the FAT format defines it.
FatType TypeForClusterCount(std::uint32_t count) {
  if (count <= kMaxFat12Clusters) return FatType::kFat12;
  if (count <= kMaxFat16Clusters) return FatType::kFat16;
  return FatType::kFat32;
}

std::uint64_t FatEntryBits(FatType type) {
  switch (type) {
    case FatType::kFat12: return 12;
    case FatType::kFat16: return 16;
    case FatType::kFat32: break;
  }
  return 32;
}

// Needs type, fat_bytes, cluster_count and root_cluster already set in the layout.
void CheckTypeFields(const ParameterBlock& block, const VolumeLayout& layout) {
  if (layout.type == FatType::kFat32) {
    if (block.root_entries != 0 || block.sectors_per_fat16 != 0) drive::FailGenerally();
    // The highest cluster number is cluster_count + 1, so this keeps it below the FAT32 values
    // reserved for bad clusters and chain ends.
    if (layout.cluster_count > kFat32EntryMask - 10) drive::FailGenerally();
    if (layout.root_cluster < kFirstDataCluster || layout.root_cluster > layout.cluster_count + 1) drive::FailGenerally();
  } else if (block.root_entries == 0 || block.sectors_per_fat16 == 0) {
    drive::FailGenerally();
  }
  // The first two entries of a FAT stand for no cluster, hence the + 2 below. With two 512-byte
  // sectors per FAT12 table, 1024 * 8 / 12 gives 682 entries, enough for 680 clusters.
  const std::uint64_t entries_in_fat = layout.fat_bytes * 8 / FatEntryBits(layout.type);
  if (entries_in_fat < std::uint64_t{layout.cluster_count} + 2) drive::FailGenerally();
}

std::optional<std::uint32_t> SerialNumber(const std::vector<std::uint8_t>& sector, FatType type) {
  const std::size_t at = type == FatType::kFat32 ? kExtendedBpbOffset32 : kExtendedBpbOffset16;
  if (sector[at] != kExtendedBpbSignature) return std::nullopt;
  return U32At(sector, at + kExtendedSignatureToSerial);
}

// The layout a parameter block gives; `sector` is the boot sector it came from, or empty.
VolumeLayout LayoutOf(const ParameterBlock& block, const std::vector<std::uint8_t>& sector) {
  CheckSizes(block);
  const std::uint64_t bps = block.bytes_per_sector;
  // Rounds up to whole sectors: 112 entries of 32 bytes fill 7 sectors of 512, and one more entry
  // would take an eighth.
  const std::uint64_t root_sectors = (std::uint64_t{block.root_entries} * kDirEntrySize + bps - 1) / bps;
  const std::uint64_t fat_sectors = std::uint64_t{block.fat_count} * block.sectors_per_fat;
  const std::uint64_t data_sector = block.reserved_sectors + fat_sectors + root_sectors;
  // Must come before the subtraction below, which is unsigned and would wrap.
  if (data_sector >= block.total_sectors) drive::FailGenerally();
  // Sectors left over after the last whole cluster are not counted. For the 360 KB diskette the
  // data starts at sector 1 + 4 + 7 = 12, and (720 - 12) / 2 gives 354 clusters.
  const std::uint64_t clusters = (block.total_sectors - data_sector) / block.sectors_per_cluster;
  if (clusters == 0 || clusters > kFat32EntryMask) drive::FailGenerally();

  VolumeLayout layout;
  layout.cluster_count = static_cast<std::uint32_t>(clusters);
  layout.type = TypeForClusterCount(layout.cluster_count);
  layout.bytes_per_sector = block.bytes_per_sector;
  layout.sectors_per_cluster = block.sectors_per_cluster;
  layout.fat_offset = block.reserved_sectors * bps;
  layout.fat_bytes = std::uint64_t{block.sectors_per_fat} * bps;
  layout.root_offset = layout.fat_offset + fat_sectors * bps;
  layout.root_bytes = std::uint64_t{block.root_entries} * kDirEntrySize;
  layout.root_cluster = layout.type == FatType::kFat32 && !sector.empty() ? U32At(sector, kRootClusterOffset) : 0;
  layout.data_offset = data_sector * bps;
  CheckTypeFields(block, layout);
  if (!sector.empty()) layout.serial = SerialNumber(sector, layout.type);
  return layout;
}

// The diskettes of DOS 1.x, whose boot sectors hold no parameter block: one reserved sector, two
// FATs, one or two sectors per FAT and cluster.
std::optional<ParameterBlock> DisketteOfMediaByte(std::uint8_t media) {
  //                                     bytes spc reserved fats root fat16 fat total
  switch (media) {
    case 0xFE: return ParameterBlock{512, 1, 1, 2, 64, 1, 1, 320};   // 160 KB: 8 sectors, one side
    case 0xFC: return ParameterBlock{512, 1, 1, 2, 64, 2, 2, 360};   // 180 KB: 9 sectors, one side
    case 0xFF: return ParameterBlock{512, 2, 1, 2, 112, 1, 1, 640};  // 320 KB: 8 sectors, two sides
    case 0xFD: return ParameterBlock{512, 2, 1, 2, 112, 2, 2, 720};  // 360 KB: 9 sectors, two sides
    default: return std::nullopt;
  }
}

}  // namespace

bool LooksLikeBootSector(std::span<const std::uint8_t> sector) {
  if (sector.size() < kBootSectorSize) return false;
  return sector[0] == 0xEB || sector[0] == 0xE9 || (sector[510] == 0x55 && sector[511] == 0xAA);
}

VolumeLayout ParseBootSector(const std::vector<std::uint8_t>& sector) {
  if (sector.size() < kBootSectorSize) drive::FailGenerally();
  return LayoutOf(ReadParameterBlock(sector), sector);
}

std::optional<VolumeLayout> LayoutFromMediaByte(std::span<const std::uint8_t> fat_start) {
  // The media byte, then the rest of the two reserved FAT12 entries: FFh FFh.
  if (fat_start.size() < 3 || fat_start[1] != 0xFF || fat_start[2] != 0xFF) return std::nullopt;
  const std::optional<ParameterBlock> block = DisketteOfMediaByte(fat_start[0]);
  if (!block) return std::nullopt;
  // The empty sector leaves the serial unset; the table's values pass through the same checks as a
  // stored block.
  VolumeLayout layout = LayoutOf(*block, {});
  layout.by_media_byte = true;
  return layout;
}

}  // namespace diskcat::fat
