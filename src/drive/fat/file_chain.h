#pragma once
// The clusters that hold a file's bytes, and what is wrong with its chain. A damaged FAT may send
// a chain back on itself, off the volume or into free clusters; the walk always ends, and says so.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drive/fat/boot_sector.h"
#include "drive/fat/fat_table.h"

namespace diskcat::fat {

// Chain faults, one bit each: a chain may have several.
enum ChainFault : unsigned {
  kChainLoops = 1u << 0,       // it comes back to a cluster it holds already
  kChainLeavesFat = 1u << 1,   // it starts or goes on outside the volume, or to a free, reserved or bad cluster
  kChainShorter = 1u << 2,     // it ends before the file's size
  kChainLonger = 1u << 3,      // it goes on after the file's size
  kChainCrossLinked = 1u << 4, // a cluster of it belongs to another file's or directory's chain too
  kChainReused = 1u << 5,      // a deleted file's first cluster is in use again: nothing to recover
};

struct FileChain {
  std::vector<std::uint32_t> clusters;  // in file order, those that can be reached
  unsigned faults = 0;
};

// The chain of a live file of `size` bytes from `first` (0 for an empty file). A directory has no
// size: `size` empty follows its chain to its end. Throws DriveError when the FAT cannot be read.
FileChain WalkChain(FatTable& table, const VolumeLayout& layout, std::uint32_t first, std::optional<std::uint32_t> size);

// What an undelete would recover of a deleted file of `size` bytes: the free clusters from `first`
// on, in order, those in use passed over, as many as the size needs while the volume lasts.
FileChain RecoverDeleted(FatTable& table, const VolumeLayout& layout, std::uint32_t first, std::uint32_t size);

// The clusters `size` bytes take.
std::uint64_t ClustersFor(const VolumeLayout& layout, std::uint64_t size);

// Short names of the faults, joined by ", ": "loop, cross-link".
std::string ChainFaultNames(unsigned faults);

}  // namespace diskcat::fat
