#pragma once
// The clusters a walk has already read. A FAT32 volume may claim a quarter of a billion clusters,
// so the set keeps a bitmap only for the stretches of clusters it has met.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace diskcat::fat {

class ClusterSet {
 public:
  // Clusters 0 .. highest may be inserted.
  explicit ClusterSet(std::uint32_t highest);
  // False when `cluster` was already in the set.
  bool Insert(std::uint32_t cluster);

 private:
  static constexpr unsigned kStretchBits = 16;
  using Stretch = std::array<std::uint64_t, (1u << kStretchBits) / 64>;
  std::vector<std::unique_ptr<Stretch>> stretches_;
};

}  // namespace diskcat::fat
