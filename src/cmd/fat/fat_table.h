#pragma once
// The first file allocation table, read whole: cluster chains and the free-cluster count.

#include <cstdint>
#include <vector>

#include "cmd/fat/boot_sector.h"
#include "cmd/fat/medium.h"

namespace diskcat::fat {

class FatTable {
 public:
  FatTable(Medium& medium, const VolumeLayout& layout);

  // The cluster after `cluster` in its chain, or 0 at the chain's end. A link to a free, reserved
  // or bad cluster, or outside the volume, throws DriveError(kGeneralFailure).
  std::uint32_t Next(std::uint32_t cluster) const;
  std::uint32_t CountFree() const;

 private:
  std::uint32_t Entry(std::uint32_t cluster) const;
  bool IsEndOfChain(std::uint32_t value) const;

  FatType type_;
  std::uint32_t cluster_count_;
  std::vector<std::uint8_t> bytes_;
};

// Walks a chain from `first`, one cluster at a time, and throws DriveError(kGeneralFailure) when
// it comes back to a cluster it has passed, so a looping chain always ends.
class ChainWalker {
 public:
  ChainWalker(const FatTable& table, std::uint32_t cluster_count, std::uint32_t first);
  // The current cluster, or 0 once the chain has ended.
  std::uint32_t Current() const { return current_; }
  void Advance();

 private:
  void Visit(std::uint32_t cluster);

  const FatTable& table_;
  std::vector<bool> seen_;
  std::uint32_t current_;
};

}  // namespace diskcat::fat
