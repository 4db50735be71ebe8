/*
 * Builds the record of one diskette image from its medium and its inventory. ReadDisketteRecord
 * hashes all the sectors, describes the boot sector and the space in use, then walks the entries
 * in order, feeding each file's bytes to the hashes and to a type sample in the same read. A type
 * comes from the cache by SHA-256 or is asked of the typer; the answers are collected after the
 * last entry and matched to their rows through `sampled`.
 */
#include "index/diskette_record.h"

#include <algorithm>
#include <cstdio>

#include "drive/fat/chain_bytes.h"
#include "drive/fat/directory_tree.h"
#include "drive/fat/fat_table.h"
#include "drive/fat/sector_reader.h"
#include "text/code_page_437.h"

namespace diskcat::index {
namespace {

// A whole number of sectors for any power-of-two sector size up to 64 KiB, so that each run starts
// on a sector boundary.
constexpr std::uint64_t kHashRunBytes = 64 * 1024;

// Little-endian: the bytes 12h 00h give 18. The caller sees to it that `at + 1` lies within `b`.
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// The date packs day, month and years since 1980 from the low bits up, the time two-second units,
// minutes and hours. 1E25h and 4860h give "1995-01-05 09:03:00"; an all-zero date fails on its
// day.
std::optional<std::string> ModifiedOf(std::uint16_t date, std::uint16_t time) {
  const unsigned day = date & 0x1F, month = (date >> 5) & 0x0F, year = 1980 + (date >> 9);
  const unsigned second = 2 * (time & 0x1F), minute = (time >> 5) & 0x3F, hour = time >> 11;
  if (day == 0 || month == 0 || month > 12 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", year, month, day, hour, minute, second);
  return text;
}

// The media byte case goes first, or such a volume would be named by its FAT type.
std::string FileSystemOf(const fat::VolumeLayout& layout) {
  if (layout.by_media_byte) return "DOS 1.x";
  switch (layout.type) {
    case fat::FatType::kFat12: return "FAT12";
    case fat::FatType::kFat16: return "FAT16";
    case fat::FatType::kFat32: break;
  }
  return "FAT32";
}

// Every sector once, in order, into `hash`; those that cannot be read as zeros, named in `unreadable`.
void HashSectors(drive::Medium& medium, std::uint32_t sector_bytes, Sha256Stream& hash, std::vector<std::uint64_t>& unreadable) {
  std::vector<std::uint8_t> run;
  for (std::uint64_t at = 0; at < medium.Size(); at += kHashRunBytes) {
    fat::ReadSectors(medium, at, std::min(kHashRunBytes, medium.Size() - at), sector_bytes, run, unreadable);
    hash.Add(run);
  }
}

void DescribeBootSector(drive::Medium& medium, const fat::VolumeLayout& layout, DisketteRecord& record) {
  // Dropped, because HashSectors has already read these sectors and listed the unreadable ones.
  std::vector<std::uint64_t> ignored;
  std::vector<std::uint8_t> boot;
  fat::ReadSectors(medium, 0, std::min<std::uint64_t>(512, medium.Size()), 512, boot, ignored);
  // An image shorter than 512 bytes is padded, so that the fixed offsets below exist.
  boot.resize(512, 0);
  DisketteRow& diskette = record.diskette;
  diskette.oem_name = text::Cp437ToUtf8(std::string(boot.begin() + 3, boot.begin() + 11));
  // The code after the parameter block, up to the signature.
  const std::size_t code_start = layout.by_media_byte ? 0 : layout.type == fat::FatType::kFat32 ? 90 : 62;
  // Hashes bytes 62 to 509 for FAT12 and FAT16, 90 to 509 for FAT32 and 0 to 509 without a
  // parameter block. Leaving the block out keeps the serial and label from changing the digest of
  // the same boot code.
  diskette.boot_code_sha256 = Sha256Of(std::span(boot).subspan(code_start, 510 - code_start));
  diskette.file_system = FileSystemOf(layout);
  if (!layout.by_media_byte) {
    diskette.media_byte = boot[21];
    record.sectors_per_track = U16(boot, 24);
    record.heads = U16(boot, 26);
  }
  if (layout.serial) {
    char serial[16];
    // High half first: 1A2B3C4Dh becomes "1A2B-3C4D".
    std::snprintf(serial, sizeof serial, "%04X-%04X", *layout.serial >> 16, *layout.serial & 0xFFFF);
    diskette.serial = serial;
  }
}

// A volume label is one field of 11 characters, so its halves are joined without a dot: "BACKUP D"
// and "ISK" give "BACKUP DISK".
std::string ShortNameOf(const fat::DirectoryEntry& entry) {
  if (entry.IsVolumeLabel()) {
    std::string label = entry.name + entry.extension;
    while (!label.empty() && label.back() == ' ') label.pop_back();
    return text::Cp437ToUtf8(label);
  }
  return text::Cp437ToUtf8(fat::PathComponent(entry.name, entry.extension));
}

// Fills in what the inventory alone tells; digests, type, recovery and damaged sectors are added
// by ReadDisketteRecord once the contents are read.
EntryRow RowOf(const fat::InventoryEntry& item) {
  EntryRow row;
  row.directory = text::Cp437ToUtf8(item.directory);
  row.short_name = ShortNameOf(item.entry);
  if (item.entry.long_name) row.long_name = text::Cp437ToUtf8(*item.entry.long_name);
  row.attributes = item.entry.attributes;
  row.is_directory = item.entry.IsDirectory();
  row.is_volume_label = item.entry.IsVolumeLabel();
  row.deleted = item.deleted;
  row.size = item.entry.size;
  row.modified = ModifiedOf(item.entry.date, item.entry.time);
  row.first_cluster = item.entry.first_cluster;
  row.chain_faults = fat::ChainFaultNames(item.chain.faults);
  return row;
}

bool HasContents(const fat::InventoryEntry& item) { return !item.entry.IsDirectory() && !item.entry.IsVolumeLabel(); }

}  // namespace

// Takes a copy to sort and rid of duplicates, which the run search relies on: {7, 2, 1, 3, 2}
// becomes {1, 2, 3, 7}, then "1-3" and "7". An empty list gives an empty string.
std::string SectorRanges(std::vector<std::uint64_t> sectors) {
  std::sort(sectors.begin(), sectors.end());
  sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
  std::string text;
  for (std::size_t i = 0; i < sectors.size();) {
    std::size_t j = i;
    while (j + 1 < sectors.size() && sectors[j + 1] == sectors[j] + 1) ++j;
    if (!text.empty()) text += ',';
    text += std::to_string(sectors[i]);
    if (j > i) text += "-" + std::to_string(sectors[j]);
    i = j + 1;
  }
  return text;
}

DisketteRecord ReadDisketteRecord(drive::Medium& medium, const fat::VolumeInventory& inventory, FileTyper& typer,
                                  TypeCache& cache) {
  const fat::VolumeLayout& layout = inventory.layout;
  DisketteRecord record;
  record.sector_bytes = layout.bytes_per_sector;
  record.sector_count = medium.Size() / layout.bytes_per_sector;
  std::vector<std::uint64_t> unreadable;
  Sha256Stream hash;
  HashSectors(medium, layout.bytes_per_sector, hash, unreadable);
  record.sectors_sha256 = hash.Finish();
  // Set before the sectors missing from a cut image are added below: it speaks only of the sectors
  // the image has.
  record.every_sector_read = unreadable.empty();
  // A cut image lacks the sectors from its end to the end of its file system.
  const std::uint64_t volume_sectors = layout.ClusterOffset(layout.cluster_count + 2) / layout.bytes_per_sector;
  // With 2000 sectors in the image and 2880 in the volume, this adds 2000 to 2879; an image at
  // least as long as its volume adds none.
  for (std::uint64_t sector = record.sector_count; sector < volume_sectors; ++sector) unreadable.push_back(sector);
  DescribeBootSector(medium, layout, record);

  DisketteRow& diskette = record.diskette;
  fat::FatTable table(medium, layout);
  diskette.cluster_bytes = layout.ClusterBytes();
  // Widened before multiplying, so that the product is computed in 64 bits. Of 2847 clusters of
  // 512 bytes with 1000 free, 512000 bytes are free and 945664 used.
  diskette.bytes_free = std::uint64_t{table.CountFree()} * layout.ClusterBytes();
  diskette.bytes_used = std::uint64_t{layout.cluster_count} * layout.ClusterBytes() - diskette.bytes_free;
  diskette.unreadable_count = unreadable.size();
  diskette.unreadable_sectors = SectorRanges(unreadable);

  ContentHashes hashes;
  std::vector<std::uint8_t> sample;
  std::vector<std::size_t> sampled;
  for (const fat::InventoryEntry& item : inventory.entries) {
    EntryRow row = RowOf(item);
    // The first label that is not deleted wins; later ones remain as entries only.
    if (item.entry.IsVolumeLabel() && !item.deleted && !diskette.label) diskette.label = row.short_name;
    if (HasContents(item)) {
      sample.clear();
      std::vector<std::uint64_t> damaged;
      fat::ReadChainBytes(medium, layout, item.chain.clusters, item.entry.size,
                          [&](std::span<const std::uint8_t> bytes) {
                            hashes.Add(bytes);
                            if (sample.size() < kTypeSampleBytes) {
                              // Pieces may be of any size: after one of 3000 bytes, the next adds
                              // at most 1096 to the sample.
                              const std::size_t take = std::min(bytes.size(), kTypeSampleBytes - sample.size());
                              sample.insert(sample.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
                            }
                          },
                          damaged);
      // Also run for an empty file, so every row with contents has digests, as the lookups by
      // SHA-256 here and after Collect require. Finish also readies `hashes` for the next file.
      row.digests = hashes.Finish();
      row.recovered = item.deleted;
      row.damaged_sectors = SectorRanges(damaged);
      // A null pointer means that the digest is not in the cache. Equal files new to it are each
      // submitted, since types are kept only after Collect.
      if (const std::optional<std::string>* known = cache.Find(row.digests->sha256)) {
        row.type = *known;
      } else if (!sample.empty()) {
        // Typed while the next files are read.
        typer.Submit(sample);
        // The index this row is about to get; a pointer would not survive the growth of `entries`.
        sampled.push_back(record.entries.size());
      }
    }
    record.entries.push_back(std::move(row));
  }
  // Waits for the whole batch. Answers come in the order of submission, so types[i] belongs to the
  // row at sampled[i].
  const std::vector<std::optional<std::string>> types = typer.Collect();
  for (std::size_t i = 0; i < sampled.size() && i < types.size(); ++i) {
    EntryRow& row = record.entries[sampled[i]];
    row.type = types[i];
    // A type the helper could not tell (it crashed, or stalled) is asked again next time.
    if (types[i]) cache.Keep(row.digests->sha256, types[i]);
  }
  return record;
}

}  // namespace diskcat::index
