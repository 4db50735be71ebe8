/*
 * Gathers a FAT volume's root entries, label, serial number and free space into one
 * VolumeDirectory. The boot sector is parsed first, since its layout tells where the table and the
 * root lie. Blocks of the root then go to a RootCollector, which carries long name slots from one
 * record to the next, even across blocks, so they must arrive in directory order.
 */
#include "cmd/fat/root_directory.h"

#include "cmd/fat/boot_sector.h"
#include "cmd/fat/drive_error.h"
#include "cmd/fat/fat_format.h"
#include "cmd/fat/fat_table.h"

namespace diskcat::fat {
namespace {

std::string TrimTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Takes the root directory's records in order until the end mark.
class RootCollector {
 public:
  explicit RootCollector(VolumeDirectory& out) : out_(out) {}

  // False once the end mark has been met.
  bool Add(const std::vector<std::uint8_t>& block) {
    for (std::size_t at = 0; at + kDirEntrySize <= block.size(); at += kDirEntrySize) {
      if (!AddRecord(block.data() + at)) return false;
    }
    return true;
  }

 private:
  bool AddRecord(const std::uint8_t* record) {
    switch (KindOf(record)) {
      case RecordKind::kEnd: return false;
      // A deleted record breaks a run of long name slots; what was gathered must not attach to the
      // next entry.
      case RecordKind::kDeleted: long_name_.Reset(); break;
      case RecordKind::kLongNameSlot: long_name_.AddSlot(record); break;
      case RecordKind::kEntry: AddEntry(record); break;
    }
    return true;
  }

  void AddEntry(const std::uint8_t* record) {
    DirectoryEntry entry = DecodeEntry(record);
    entry.long_name = long_name_.TakeFor(record);
    // The first volume label is kept; later ones are dropped, not listed as files.
    if (!entry.IsVolumeLabel()) {
      out_.entries.push_back(std::move(entry));
    } else if (!out_.label) {
      out_.label = TrimTrailingBlanks(entry.name + entry.extension);
    }
  }

  VolumeDirectory& out_;
  LongNameAssembler long_name_;
};

void ReadFixedRoot(Medium& medium, const VolumeLayout& layout, RootCollector& collector) {
  collector.Add(medium.Read(layout.root_offset, layout.root_bytes));
}

void ReadClusterRoot(Medium& medium, const VolumeLayout& layout, const FatTable& table, RootCollector& collector) {
  for (ChainWalker walk(table, layout.cluster_count, layout.root_cluster); walk.Current() != 0; walk.Advance()) {
    // The end mark stops the walk, so links beyond it are not followed.
    if (!collector.Add(medium.Read(layout.ClusterOffset(walk.Current()), layout.ClusterBytes()))) return;
  }
}

}  // namespace

VolumeDirectory ReadVolumeDirectory(Medium& medium) {
  // Too small to hold a boot sector is no FAT volume at all, not a short one.
  if (medium.Size() < kBootSectorSize) throw DriveError(DriveFault::kGeneralFailure);
  const VolumeLayout layout = ParseBootSector(medium.Read(0, kBootSectorSize), medium.Size());
  const FatTable table(medium, layout);
  VolumeDirectory volume;
  volume.serial = layout.serial;
  RootCollector collector(volume);
  // FAT32 keeps its root in a cluster chain, the older types in a fixed area.
  if (layout.type == FatType::kFat32) {
    ReadClusterRoot(medium, layout, table, collector);
  } else {
    ReadFixedRoot(medium, layout, collector);
  }
  // Widened before multiplying: 1,048,576 free clusters of 4,096 bytes make 4 GiB, one more than
  // 32 bits can hold.
  volume.free_bytes = std::uint64_t{table.CountFree()} * layout.ClusterBytes();
  return volume;
}

}  // namespace diskcat::fat
