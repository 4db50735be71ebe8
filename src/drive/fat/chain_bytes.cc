/*
 * Walks a cluster list, reading each run of consecutive numbers in one go and passing it on before
 * the next is read.
 */
#include "drive/fat/chain_bytes.h"

#include <algorithm>

#include "drive/fat/sector_reader.h"

namespace diskcat::fat {

void ReadChainBytes(drive::Medium& medium, const VolumeLayout& layout, const std::vector<std::uint32_t>& clusters,
                    std::uint64_t size, const std::function<void(std::span<const std::uint8_t>)>& consume,
                    std::vector<std::uint64_t>& unreadable) {
  // Runs stay below this, so a long file never becomes one buffer.
  constexpr std::size_t kMaxRunClusters = 64;
  // Reused for every run, so consume must not keep the span past its call.
  std::vector<std::uint8_t> bytes;
  std::uint64_t left = size;
  for (std::size_t i = 0; i < clusters.size() && left > 0;) {
    std::size_t run = 1;
    while (i + run < clusters.size() && run < kMaxRunClusters && clusters[i + run] == clusters[i] + run) ++run;
    // Clusters 5, 6, 7, 20 of 1024 bytes with size 3500 give reads of 3072 and 428 bytes.
    const std::uint64_t length = std::min<std::uint64_t>(left, run * layout.ClusterBytes());
    ReadSectors(medium, layout.ClusterOffset(clusters[i]), length, layout.bytes_per_sector, bytes, unreadable);
    consume(bytes);
    left -= length;
    i += run;
  }
}

}  // namespace diskcat::fat
