#include "drive/fat/fat_table.h"

#include <algorithm>

#include "drive/drive_error.h"
#include "drive/fat/fat_format.h"

namespace diskcat::fat {
namespace {


// Where the entry of `cluster` starts, in bytes from the start of the FAT.
std::uint64_t EntryOffset(FatType type, std::uint64_t cluster) {
  switch (type) {
    case FatType::kFat12: return cluster + cluster / 2;
    case FatType::kFat16: return 2 * cluster;
    case FatType::kFat32: break;
  }
  return 4 * cluster;
}

// The widest entry: a FAT12 entry may start in one block and end in the next.
constexpr std::uint64_t kEntryOverlap = 4;

// FAT12 packs two entries in three bytes; a FAT12 FAT is at most 6 KiB, read at once.
std::uint32_t CountFreeFat12(const std::vector<std::uint8_t>& bytes, std::uint32_t cluster_count) {
  std::uint32_t free = 0;
  for (std::uint32_t cluster = kFirstDataCluster; cluster < cluster_count + 2; ++cluster) {
    const std::size_t at = cluster + cluster / 2;
    const std::uint32_t pair = bytes[at] | (bytes[at + 1] << 8);
    free += ((cluster & 1) ? pair >> 4 : pair & 0x0FFF) == kFreeCluster;
  }
  return free;
}

// Free entries in whole FAT16 (width 2) or FAT32 (width 4) entries.
std::uint32_t CountFreeEntries(const std::vector<std::uint8_t>& bytes, unsigned width) {
  std::uint32_t free = 0;
  if (width == 2) {
    for (std::size_t at = 0; at + 2 <= bytes.size(); at += 2) free += (bytes[at] | bytes[at + 1]) == 0;
    return free;
  }
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    free += (bytes[at] | bytes[at + 1] | bytes[at + 2] | (bytes[at + 3] & 0x0F)) == 0;
  }
  return free;
}

}  // namespace

FatTable::FatTable(drive::Medium& medium, const VolumeLayout& layout)
    : medium_(medium),
      type_(layout.type),
      cluster_count_(layout.cluster_count),
      fat_offset_(layout.fat_offset),
      // The boot sector check guarantees that the FAT has room for all of these.
      used_bytes_(EntryOffset(layout.type, std::uint64_t{layout.cluster_count} + 1) +
                  (layout.type == FatType::kFat32 ? 4 : 2)) {}

const std::uint8_t* FatTable::Bytes(std::uint64_t at) {
  if (block_.empty() || at < block_start_ || at + kEntryOverlap > block_start_ + block_.size()) {
    block_.clear();
    block_start_ = at / kChainBlockBytes * kChainBlockBytes;
    const std::uint64_t length = std::min(kChainBlockBytes + kEntryOverlap, used_bytes_ - block_start_);
    block_ = medium_.Read(fat_offset_ + block_start_, length);
    // The last entries may sit closer to the end than the overlap.
    block_.resize(block_.size() + kEntryOverlap, 0);
  }
  return block_.data() + (at - block_start_);
}

std::uint32_t FatTable::Entry(std::uint32_t cluster) {
  const std::uint8_t* p = Bytes(EntryOffset(type_, cluster));
  switch (type_) {
    case FatType::kFat12: {
      const std::uint32_t pair = p[0] | (p[1] << 8);
      return (cluster & 1) ? pair >> 4 : pair & 0x0FFF;
    }
    case FatType::kFat16:
      return p[0] | (p[1] << 8);
    case FatType::kFat32:
      break;
  }
  const std::uint32_t value = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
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

FatTable::Link FatTable::Follow(std::uint32_t cluster) {
  const std::uint32_t value = Entry(cluster);
  if (IsEndOfChain(value)) return {Link::Kind::kEnd, 0};
  if (value < kFirstDataCluster || value > cluster_count_ + 1) return {Link::Kind::kBroken, 0};
  return {Link::Kind::kNext, value};
}

std::uint32_t FatTable::Next(std::uint32_t cluster) {
  const Link link = Follow(cluster);
  if (link.kind == Link::Kind::kBroken) drive::FailGenerally();
  return link.next;
}

std::uint32_t FatTable::CountFree() {
  if (type_ == FatType::kFat12) return CountFreeFat12(medium_.Read(fat_offset_, used_bytes_), cluster_count_);
  const unsigned width = type_ == FatType::kFat16 ? 2 : 4;
  const std::uint64_t end = (std::uint64_t{cluster_count_} + 2) * width;
  std::uint32_t free = 0;
  for (std::uint64_t at = kFirstDataCluster * width; at < end;) {
    const std::uint64_t length = std::min(kBlockBytes, end - at);
    free += CountFreeEntries(medium_.Read(fat_offset_ + at, length), width);
    at += length;
  }
  return free;
}

}  // namespace diskcat::fat
