#include "drive/fat/volume.h"

#include "drive/drive_error.h"
#include "drive/fat/fat_format.h"

namespace diskcat::fat {
namespace {

VolumeLayout LayoutOf(drive::Medium& medium) {
  // Too small to hold a boot sector is no FAT volume at all, not a short one.
  if (medium.Size() < kBootSectorSize) throw drive::DriveError(drive::DriveFault::kGeneralFailure);
  const std::vector<std::uint8_t> boot = medium.Read(0, kBootSectorSize);
  try {
    return ParseBootSector(boot);
  } catch (const drive::DriveError&) {
    if (medium.Size() < 2 * kBootSectorSize) throw;
    if (std::optional<VolumeLayout> dos1 = LayoutFromMediaByte(medium.Read(kBootSectorSize, 3))) return *dos1;
    throw;
  }
}

}  // namespace

Volume::Volume(drive::Medium& medium)
    : medium_(medium), layout_(LayoutOf(medium)), table_(medium, layout_), read_(layout_.cluster_count + 1) {}

bool Volume::IsDataCluster(std::uint32_t cluster) const {
  return cluster >= kFirstDataCluster && cluster <= layout_.cluster_count + 1;
}

Volume::ChainEnd Volume::ReadChain(std::uint32_t first, RecordCollector& collector) {
  for (std::uint32_t cluster = first; cluster != 0; cluster = table_.Next(cluster)) {
    if (!read_.Insert(cluster)) return ChainEnd::kRevisited;
    if (!collector.Add(medium_.Read(layout_.ClusterOffset(cluster), layout_.ClusterBytes()))) break;
  }
  return ChainEnd::kEnd;
}

DirectoryContents Volume::ReadRoot() {
  DirectoryContents root;
  RecordCollector collector(root);
  if (layout_.type != FatType::kFat32) {
    collector.Add(medium_.Read(layout_.root_offset, layout_.root_bytes));
    return root;
  }
  // The boot sector check has put the root's first cluster inside the volume.
  if (ReadChain(layout_.root_cluster, collector) == ChainEnd::kRevisited) {
    throw drive::DriveError(drive::DriveFault::kGeneralFailure);
  }
  return root;
}

std::optional<DirectoryContents> Volume::ReadSubdirectory(std::uint32_t first_cluster) {
  const std::uint32_t first = layout_.type == FatType::kFat32 ? first_cluster & kFat32EntryMask : first_cluster & 0xFFFF;
  if (!IsDataCluster(first) || !read_.Insert(first)) return std::nullopt;
  DirectoryContents contents;
  RecordCollector collector(contents);
  try {
    if (collector.Add(medium_.Read(layout_.ClusterOffset(first), layout_.ClusterBytes()))) {
      if (const std::uint32_t next = table_.Next(first); next != 0) ReadChain(next, collector);
    }
  } catch (const drive::DriveError& error) {
    // A broken chain loses the rest of this directory only: what was read before it is listed. A
    // sector the drive cannot read (past the end of a cut image, recorded as bad) stops the
    // command, as it stops DOS.
    if (error.fault() != drive::DriveFault::kGeneralFailure) throw;
  }
  return contents;
}

std::uint64_t Volume::FreeBytes() { return std::uint64_t{table_.CountFree()} * layout_.ClusterBytes(); }

}  // namespace diskcat::fat
