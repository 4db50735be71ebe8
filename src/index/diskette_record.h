#pragma once
// What the index holds of one diskette image read whole: its sectors' hash, the diskette's boot
// sector and file system, and every entry with its hashes, type and damage.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drive/fat/volume_inventory.h"
#include "drive/medium.h"
#include "index/content_hashes.h"
#include "index/file_types.h"
#include "index/type_cache.h"

namespace diskcat::index {

struct EntryRow {
  std::string directory;   // "\" or "\LETTERS\OLD", UTF-8
  std::string short_name;  // "HELLO.TXT", UTF-8; a deleted entry's first character stays E5h's "σ"
  std::optional<std::string> long_name;
  std::uint8_t attributes = 0;
  bool is_directory = false, is_volume_label = false, deleted = false;
  bool recovered = false;  // the digests are of what an undelete would recover
  std::uint32_t size = 0;
  std::optional<std::string> modified;  // "1995-01-05 09:03:00"; none for an impossible date
  std::uint32_t first_cluster = 0;
  std::optional<Digests> digests;       // files only
  std::optional<std::string> type;
  std::string damaged_sectors;          // "2880-2889,2901"
  std::string chain_faults;             // "loop, cross-link"
};

struct DisketteRow {
  std::optional<std::string> label, serial;
  std::string oem_name, boot_code_sha256, file_system;
  std::optional<std::uint8_t> media_byte;
  std::uint64_t cluster_bytes = 0, bytes_used = 0, bytes_free = 0;
  std::uint64_t unreadable_count = 0;
  std::string unreadable_sectors;
};

struct DisketteRecord {
  std::string container;  // "raw", "gzip", "ImageDisk", ...
  std::uint32_t sector_bytes = 512;
  std::uint64_t sector_count = 0;
  std::optional<std::uint32_t> heads, sectors_per_track;
  std::string sectors_sha256;
  // Every sector of the image could be read: `sectors_sha256` is then the SHA-256 of its bytes as
  // drive A: reads them, the digest that tells a copy, and no sector of it was read as zeros.
  bool every_sector_read = false;
  DisketteRow diskette;
  std::vector<EntryRow> entries;
};

// Reads every sector of `medium` once for the hash, and the bytes of every file of `inventory`.
// Throws DriveError when the FAT cannot be read.
// Types already in `cache` are not asked of `typer` again; new ones are kept in it.
DisketteRecord ReadDisketteRecord(drive::Medium& medium, const fat::VolumeInventory& inventory, FileTyper& typer,
                                  TypeCache& cache);

// Sector numbers as ranges: {1, 2, 3, 7} -> "1-3,7".
std::string SectorRanges(std::vector<std::uint64_t> sectors);

}  // namespace diskcat::index
