/*
 * Marks clusters in bitmaps of 65536 bits, each allocated on its first insert.
 */
#include "drive/fat/cluster_set.h"

namespace diskcat::fat {

ClusterSet::ClusterSet(std::uint32_t highest) : stretches_((std::size_t{highest} >> kStretchBits) + 1) {}

bool ClusterSet::Insert(std::uint32_t cluster) {
  // Cluster 70000 is bit 4464 of stretch 1; a number past the last stretch makes at() throw.
  std::unique_ptr<Stretch>& stretch = stretches_.at(cluster >> kStretchBits);
  if (!stretch) stretch = std::make_unique<Stretch>();
  const std::uint32_t bit = cluster & ((1u << kStretchBits) - 1);
  std::uint64_t& word = (*stretch)[bit / 64];
  const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
  if (word & mask) return false;
  word |= mask;
  return true;
}

}  // namespace diskcat::fat
