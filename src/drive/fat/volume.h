#pragma once
// One reading of a FAT volume: its layout, its FAT and the directory clusters read so far. No
// directory cluster is read twice in one reading, so a walk of the tree always ends, whatever
// the chains and first clusters of a damaged volume say.

#include <cstdint>
#include <optional>

#include "drive/fat/boot_sector.h"
#include "drive/fat/cluster_set.h"
#include "drive/fat/directory_records.h"
#include "drive/fat/fat_table.h"
#include "drive/medium.h"

namespace diskcat::fat {

class Volume {
 public:
  // Reads and checks the boot sector. Throws DriveError naming the cause.
  explicit Volume(drive::Medium& medium);

  std::optional<std::uint32_t> serial() const { return layout_.serial; }
  // Where the volume's structures lie, as the boot sector gave them.
  const VolumeLayout& layout() const { return layout_; }

  // The root directory, read whole. Throws DriveError when it cannot be: without its root
  // directory the volume cannot be listed at all.
  DirectoryContents ReadRoot();
  // The subdirectory whose entry stores `first_cluster` (both halves), as far as its chain can be read: the records up to the
  // end mark, a broken or looping link, a cluster read before, or a failed read. Empty when it
  // cannot be entered at all: its first cluster lies outside the volume or has been read before
  // (the directory itself, one of its ancestors, the root, or one listed already).
  std::optional<DirectoryContents> ReadSubdirectory(std::uint32_t first_cluster);
  // Free clusters times the cluster size. Throws DriveError when the FAT cannot be read.
  std::uint64_t FreeBytes();

 private:
  enum class ChainEnd { kEnd, kRevisited };
  // Reads the chain from `first` into `collector`; a failed read or a broken link throws.
  ChainEnd ReadChain(std::uint32_t first, RecordCollector& collector);
  bool IsDataCluster(std::uint32_t cluster) const;

  drive::Medium& medium_;
  VolumeLayout layout_;
  FatTable table_;
  ClusterSet read_;
};

}  // namespace diskcat::fat
