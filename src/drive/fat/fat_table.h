#pragma once
// The first file allocation table, read in bounded blocks as its entries are needed: a damaged
// boot sector may claim gigabytes of FAT, and only the entries of the volume's clusters count.

#include <cstdint>
#include <vector>

#include "drive/fat/boot_sector.h"
#include "drive/medium.h"

namespace diskcat::fat {

class FatTable {
 public:
  // The most of the FAT held in memory at once: the free count streams the FAT in blocks of this.
  static constexpr std::uint64_t kBlockBytes = 64 * 1024;
  // Chains are followed through smaller blocks: a damaged chain that jumps about the FAT then costs
  // a few sectors a link, not a whole block.
  static constexpr std::uint64_t kChainBlockBytes = 4 * 1024;

  FatTable(drive::Medium& medium, const VolumeLayout& layout);

  // Where a cluster's entry leads: the next cluster of its chain, the chain's end, or nowhere a
  // chain may go (a free, reserved or bad cluster, or one outside the volume).
  struct Link {
    enum class Kind { kNext, kEnd, kBroken } kind = Kind::kEnd;
    std::uint32_t next = 0;  // for kNext
  };
  // Throws DriveError of its cause when the FAT cannot be read.
  Link Follow(std::uint32_t cluster);
  bool IsFree(std::uint32_t cluster) { return Entry(cluster) == kFreeClusterValue; }

  // The cluster after `cluster` in its chain, or 0 at the chain's end. A link to a free, reserved
  // or bad cluster, or outside the volume, throws DriveError(kGeneralFailure); a failed read
  // throws DriveError of its cause.
  std::uint32_t Next(std::uint32_t cluster);
  // Reads the entries of every data cluster, one block at a time.
  std::uint32_t CountFree();

 private:
  static constexpr std::uint32_t kFreeClusterValue = 0;
  std::uint32_t Entry(std::uint32_t cluster);
  // The byte of the FAT at `at`, with at least the entry that starts there held in the block.
  const std::uint8_t* Bytes(std::uint64_t at);
  bool IsEndOfChain(std::uint32_t value) const;

  drive::Medium& medium_;
  FatType type_;
  std::uint32_t cluster_count_;
  std::uint64_t fat_offset_;
  std::uint64_t used_bytes_;  // the entries of clusters 0 .. cluster_count + 1
  std::uint64_t block_start_ = 0;
  std::vector<std::uint8_t> block_;
};

}  // namespace diskcat::fat
