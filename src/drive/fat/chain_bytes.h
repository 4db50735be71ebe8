#pragma once
// The bytes a chain of clusters holds, read in runs of adjacent clusters and handed on in order.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "drive/fat/boot_sector.h"
#include "drive/medium.h"

namespace diskcat::fat {

// Hands the first `size` bytes of `clusters` to `consume` (fewer when the chain is shorter). A
// sector that cannot be read is handed on as zeros and its number added to `unreadable`.
void ReadChainBytes(drive::Medium& medium, const VolumeLayout& layout, const std::vector<std::uint32_t>& clusters,
                    std::uint64_t size, const std::function<void(std::span<const std::uint8_t>)>& consume,
                    std::vector<std::uint64_t>& unreadable);

}  // namespace diskcat::fat
