#include "drive/fat/label_writer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "drive/drive_error.h"
#include "drive/fat/byte_order.h"
#include "drive/fat/cluster_set.h"
#include "drive/fat/directory_entry.h"
#include "drive/fat/fat_format.h"
#include "drive/fat/fat_table.h"
#include "drive/fat/volume.h"

namespace diskcat::fat {
namespace {

constexpr std::size_t kLabelLength = kNameLength + kExtensionLength;
constexpr std::size_t kSignatureToLabel = 5;  // the signature, then the u32 volume ID
constexpr std::size_t kBackupBootSectorOffset = 50;  // u16, FAT32 only
constexpr std::string_view kNoName = "NO NAME    ";

using Record = std::array<std::uint8_t, kDirEntrySize>;

// The root directory's records in order, each with where it lies on the medium.
struct RootRecords {
  std::vector<std::uint64_t> offsets;
  std::vector<Record> records;

  void AddBlock(std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t at = 0; at + kDirEntrySize <= bytes.size() && offsets.size() < kMaxDirectoryRecords;
         at += kDirEntrySize) {
      offsets.push_back(offset + at);
      Record record;
      std::copy_n(bytes.begin() + at, kDirEntrySize, record.begin());
      records.push_back(record);
    }
  }
};

// FAT12/16 keep the root in a fixed region; FAT32's is a cluster chain like any directory, and
// one that loops back on itself is a damaged volume.
RootRecords ReadRootRecords(drive::Medium& medium, const VolumeLayout& layout) {
  RootRecords root;
  if (layout.type != FatType::kFat32) {
    root.AddBlock(layout.root_offset, medium.Read(layout.root_offset, layout.root_bytes));
    return root;
  }
  FatTable table(medium, layout);
  ClusterSet seen(layout.cluster_count + 1);
  for (std::uint32_t cluster = layout.root_cluster; cluster != 0 && root.offsets.size() < kMaxDirectoryRecords;
       cluster = table.Next(cluster)) {
    if (!seen.Insert(cluster)) throw drive::DriveError(drive::DriveFault::kGeneralFailure);
    const std::uint64_t offset = layout.ClusterOffset(cluster);
    const std::vector<std::uint8_t> bytes = medium.Read(offset, layout.ClusterBytes());
    const std::size_t before = root.records.size();
    root.AddBlock(offset, bytes);
    // Records after the end mark are free: the chain need not be followed further.
    if (std::any_of(root.records.begin() + before, root.records.end(),
                    [](const Record& r) { return r[0] == kEndOfDirectoryMark; })) {
      break;
    }
  }
  return root;
}

// Where the label entries are, and the first record a new one may take.
struct RootScan {
  std::vector<std::size_t> labels;
  std::optional<std::size_t> first_free;
  bool free_is_end = false;  // the first free record is the end mark: nothing after it counts
};

bool IsLabelEntry(const Record& record) {
  return KindOf(record.data()) == RecordKind::kEntry && (record[kAttributeOffset] & kAttrVolumeLabel) != 0;
}

RootScan ScanRoot(const RootRecords& root) {
  RootScan scan;
  for (std::size_t index = 0; index < root.records.size(); ++index) {
    const Record& record = root.records[index];
    const RecordKind kind = KindOf(record.data());
    if (kind == RecordKind::kEnd || kind == RecordKind::kDeleted) {
      if (!scan.first_free) {
        scan.first_free = index;
        scan.free_is_end = kind == RecordKind::kEnd;
      }
      if (kind == RecordKind::kEnd) break;
    } else if (IsLabelEntry(record)) {
      scan.labels.push_back(index);
    }
  }
  return scan;
}

// The 11 bytes of a label, blank-padded.
std::array<std::uint8_t, kLabelLength> LabelField(std::string_view label) {
  std::array<std::uint8_t, kLabelLength> field;
  field.fill(' ');
  std::copy_n(label.begin(), std::min(label.size(), kLabelLength), field.begin());
  return field;
}

Record LabelEntry(std::string_view label, DosTimestamp when) {
  Record record{};
  const auto field = LabelField(label);
  std::copy(field.begin(), field.end(), record.begin());
  // A first byte of E5h would mark the entry deleted; a directory stores it as 05h.
  if (record[0] == kDeletedMark) record[0] = kEscapedE5Mark;
  record[kAttributeOffset] = kAttrVolumeLabel;
  record[kTimeOffset] = static_cast<std::uint8_t>(when.time);
  record[kTimeOffset + 1] = static_cast<std::uint8_t>(when.time >> 8);
  record[kDateOffset] = static_cast<std::uint8_t>(when.date);
  record[kDateOffset + 1] = static_cast<std::uint8_t>(when.date >> 8);
  return record;
}

void WriteRootEntry(drive::Medium& medium, const RootRecords& root, const RootScan& scan, std::string_view label,
                    DosTimestamp when) {
  if (label.empty()) {
    static constexpr std::uint8_t kDeleted[] = {kDeletedMark};
    for (const std::size_t index : scan.labels) medium.Write(root.offsets[index], kDeleted);
    return;
  }
  const bool replacing = !scan.labels.empty();
  const std::size_t index = replacing ? scan.labels.front() : *scan.first_free;
  // Taking the end mark's place: the record after it becomes the end, whatever it held, so that
  // nothing left beyond the old end is read as an entry.
  const std::size_t after = index + 1;
  if (!replacing && scan.free_is_end && after < root.records.size() && root.records[after][0] != kEndOfDirectoryMark) {
    static constexpr std::uint8_t kEnd[] = {kEndOfDirectoryMark};
    medium.Write(root.offsets[after], kEnd);
  }
  const Record entry = LabelEntry(label, when);
  medium.Write(root.offsets[index], entry);
}

// The label field of the boot sector at `sector_offset`, when its extended parameter block is there
// (a backup may lack one its original has).
void WriteBootLabel(drive::Medium& medium, std::uint64_t sector_offset, FatType type, std::string_view label) {
  const std::size_t signature = type == FatType::kFat32 ? kExtendedBpbOffset32 : kExtendedBpbOffset16;
  if (medium.Read(sector_offset + signature, 1)[0] != kExtendedBpbSignature) return;
  const auto field = LabelField(label.empty() ? kNoName : label);
  medium.Write(sector_offset + signature + kSignatureToLabel, field);
}

// FAT32 keeps a copy of its boot sector in the reserved sectors, which a checker compares.
std::optional<std::uint64_t> BackupBootSector(const std::vector<std::uint8_t>& boot, const VolumeLayout& layout) {
  if (layout.type != FatType::kFat32) return std::nullopt;
  const std::uint64_t sector = U16At(boot, kBackupBootSectorOffset);
  const std::uint64_t offset = sector * layout.bytes_per_sector;
  if (sector == 0 || offset + kBootSectorSize > layout.fat_offset) return std::nullopt;
  return offset;
}

}  // namespace

void WriteVolumeLabel(drive::Medium& medium, std::string_view label, DosTimestamp when) {
  // The volume is taken as the reader takes it, so that a label goes only where a listing looks.
  const VolumeLayout layout = Volume(medium).layout();
  const std::vector<std::uint8_t> boot = medium.Read(0, kBootSectorSize);
  const RootRecords root = ReadRootRecords(medium, layout);
  const RootScan scan = ScanRoot(root);
  if (!label.empty() && scan.labels.empty() && !scan.first_free) throw RootDirectoryFull();

  WriteRootEntry(medium, root, scan, label, when);
  // The serial number is there exactly when the extended parameter block is, and with it the field.
  if (layout.serial) {
    WriteBootLabel(medium, 0, layout.type, label);
    if (const auto backup = BackupBootSector(boot, layout)) WriteBootLabel(medium, *backup, layout.type, label);
  }
  medium.Sync();
}

}  // namespace diskcat::fat
