/*
 * Keeps the allocation table in memory and answers from it which cluster follows another and how
 * many are free. Next decodes a link through Entry, turns an end mark into 0 and rejects a link
 * outside the data clusters. ChainWalker steps with Next and marks each cluster it enters, so
 * damage of either kind surfaces as the same DriveError.
 */
#include "cmd/fat/fat_table.h"

#include "cmd/fat/drive_error.h"
#include "cmd/fat/fat_format.h"

namespace diskcat::fat {
namespace {

[[noreturn]] void Damaged() { throw DriveError(DriveFault::kGeneralFailure); }

}  // namespace

FatTable::FatTable(Medium& medium, const VolumeLayout& layout)
    : type_(layout.type), cluster_count_(layout.cluster_count), bytes_(medium.Read(layout.fat_offset, layout.fat_bytes)) {}

std::uint32_t FatTable::Entry(std::uint32_t cluster) const {
  // The boot sector check guarantees room for cluster_count + 2 entries.
  switch (type_) {
    case FatType::kFat12: {
      // Two 12-bit entries share three bytes: cluster 4 starts at byte 6 and takes the low 12 bits
      // of the pair, cluster 5 starts at byte 7 and takes the high 12.
      const std::size_t at = cluster + cluster / 2;
      const std::uint32_t pair = bytes_[at] | (bytes_[at + 1] << 8);
      return (cluster & 1) ? pair >> 4 : pair & 0x0FFF;
    }
    case FatType::kFat16:
      return bytes_[2 * cluster] | (bytes_[2 * cluster + 1] << 8);
    case FatType::kFat32:
      break;
  }
  const std::size_t at = std::size_t{4} * cluster;
  const std::uint32_t value = bytes_[at] | (bytes_[at + 1] << 8) | (bytes_[at + 2] << 16) |
                              (static_cast<std::uint32_t>(bytes_[at + 3]) << 24);
  // The top four bits of a FAT32 entry are reserved, and the end mark comparison needs them gone.
  return value & kFat32EntryMask;
}

bool FatTable::IsEndOfChain(std::uint32_t value) const {
  switch (type_) {
    case FatType::kFat12: return value >= 0xFF8;
    case FatType::kFat16: return value >= 0xFFF8;
    case FatType::kFat32: break;
  }
  return value >= 0x0FFFFFF8;
}

std::uint32_t FatTable::Next(std::uint32_t cluster) const {
  const std::uint32_t value = Entry(cluster);
  // End marks lie above the valid range, so they must be recognised before the range check.
  if (IsEndOfChain(value)) return 0;
  if (value < kFirstDataCluster || value > cluster_count_ + 1) Damaged();
  return value;
}

std::uint32_t FatTable::CountFree() const {
  std::uint32_t free = 0;
  for (std::uint32_t cluster = kFirstDataCluster; cluster < cluster_count_ + 2; ++cluster) {
    if (Entry(cluster) == kFreeCluster) ++free;
  }
  return free;
}

ChainWalker::ChainWalker(const FatTable& table, std::uint32_t cluster_count, std::uint32_t first)
    : table_(table), seen_(std::size_t{cluster_count} + 2, false), current_(first) {
  // Must precede Visit, which indexes seen_ unchecked; with 100 clusters the last valid number is
  // 101.
  if (first < kFirstDataCluster || first > cluster_count + 1) Damaged();
  Visit(first);
}

void ChainWalker::Visit(std::uint32_t cluster) {
  if (seen_[cluster]) Damaged();
  seen_[cluster] = true;
}

void ChainWalker::Advance() {
  if (current_ == 0) return;
  current_ = table_.Next(current_);
  if (current_ != 0) Visit(current_);
}

}  // namespace diskcat::fat
