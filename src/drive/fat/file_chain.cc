/*
 * Turns a first cluster and a size into the list of clusters holding a file, with damage noted as
 * fault bits beside whatever clusters were reached. Live files are followed link by link through
 * the FAT, while deleted ones are pieced together from the entries that are free. Both paths check
 * a cluster's range before asking the table about it, and both use ClustersFor to know how many
 * they need.
 */
#include "drive/fat/file_chain.h"

#include <string>

#include "drive/fat/cluster_set.h"
#include "drive/fat/fat_format.h"

namespace diskcat::fat {
namespace {

bool IsDataCluster(const VolumeLayout& layout, std::uint32_t cluster) {
  // Numbering starts at 2, so a volume of 100 clusters has 2 to 101.
  return cluster >= kFirstDataCluster && cluster <= layout.cluster_count + 1;
}

}  // namespace

std::uint64_t ClustersFor(const VolumeLayout& layout, std::uint64_t size) {
  // Rounds up: with 1024-byte clusters, 1025 bytes take 2 and 0 bytes take none.
  return (size + layout.ClusterBytes() - 1) / layout.ClusterBytes();
}

FileChain WalkChain(FatTable& table, const VolumeLayout& layout, std::uint32_t first, std::optional<std::uint32_t> size) {
  FileChain chain;
  if (first == 0) {
    if (size && *size > 0) chain.faults |= kChainShorter;
    return chain;
  }
  if (!IsDataCluster(layout, first)) {
    chain.faults |= kChainLeavesFat;
    return chain;
  }
  // A chain cannot be longer than the volume without looping; the set tells a loop at once.
  ClusterSet seen(layout.cluster_count + 1);
  for (std::uint32_t cluster = first;;) {
    // Tested before the cluster is added, so links 5, 6, 5 leave 5 and 6 in the list once each and
    // the walk ends.
    if (!seen.Insert(cluster)) {
      chain.faults |= kChainLoops;
      break;
    }
    chain.clusters.push_back(cluster);
    const FatTable::Link link = table.Follow(cluster);
    if (link.kind == FatTable::Link::Kind::kEnd) break;
    if (link.kind == FatTable::Link::Kind::kBroken) {
      chain.faults |= kChainLeavesFat;
      break;
    }
    cluster = link.next;
  }
  if (size) {
    const std::uint64_t needed = ClustersFor(layout, *size);
    if (chain.clusters.size() < needed) chain.faults |= kChainShorter;
    if (chain.clusters.size() > needed) {
      chain.faults |= kChainLonger;
      // The surplus is cut off, so callers get no more clusters than the size needs; a size of 0
      // leaves none.
      chain.clusters.resize(needed);
    }
  }
  return chain;
}

FileChain RecoverDeleted(FatTable& table, const VolumeLayout& layout, std::uint32_t first, std::uint32_t size) {
  FileChain chain;
  const std::uint64_t needed = ClustersFor(layout, size);
  if (needed == 0) return chain;
  if (!IsDataCluster(layout, first)) {
    chain.faults |= first == 0 ? kChainShorter : kChainLeavesFat;
    return chain;
  }
  if (!table.IsFree(first)) {
    chain.faults |= kChainReused;
    return chain;
  }
  // A file written around another's clusters left them in use when it was deleted: they are
  // passed over, and the file's own free ones after them taken, as sleuthkit recovers it.
  for (std::uint64_t cluster = first; chain.clusters.size() < needed; ++cluster) {
    // The clusters found before the volume ran out are kept, as a partial recovery.
    if (!IsDataCluster(layout, static_cast<std::uint32_t>(cluster))) {
      chain.faults |= kChainShorter;
      break;
    }
    // With first 10, three clusters needed and 11 in use, this collects 10, 12 and 13.
    if (table.IsFree(static_cast<std::uint32_t>(cluster))) chain.clusters.push_back(static_cast<std::uint32_t>(cluster));
  }
  return chain;
}

std::string ChainFaultNames(unsigned faults) {
  static constexpr struct {
    unsigned bit;
    const char* name;
  } kNames[] = {{kChainLoops, "loop"},         {kChainLeavesFat, "outside the FAT"}, {kChainShorter, "shorter than its size"},
                {kChainLonger, "longer than its size"}, {kChainCrossLinked, "cross-link"}, {kChainReused, "first cluster reused"}};
  std::string names;
  for (const auto& [bit, name] : kNames) {
    if (!(faults & bit)) continue;
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

}  // namespace diskcat::fat
