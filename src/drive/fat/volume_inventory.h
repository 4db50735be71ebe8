#pragma once
// Every entry of a FAT volume, in every directory: live, hidden, system, volume label and deleted
// entries, each with the clusters that hold its bytes and what is wrong with its chain, and the
// directories whose records could not be read whole. Nothing is read twice and the walk always
// ends, however damaged the volume.

#include <cstdint>
#include <string>
#include <vector>

#include "drive/fat/boot_sector.h"
#include "drive/fat/directory_entry.h"
#include "drive/fat/file_chain.h"
#include "drive/medium.h"

namespace diskcat::fat {

struct InventoryEntry {
  std::string directory;  // "\" for the root, else "\LETTERS\OLD": short names joined by '\'
  DirectoryEntry entry;   // a deleted entry's name keeps its E5h mark
  bool deleted = false;
  bool shown_by_default = true;  // neither it nor a directory above it is hidden or system
  // Its clusters; for a deleted file, what an undelete would recover. Empty for a label, "." and "..".
  FileChain chain;
};

struct DirectoryFault {
  std::string directory;  // as InventoryEntry::directory
  bool shown_by_default = true;
  std::string fault;      // "loop", "outside the FAT", "unreadable sector 2880"
};

struct VolumeInventory {
  VolumeLayout layout;
  // The clusters of a FAT32 root directory and what is wrong with its chain, as a subdirectory's
  // entry has them; a FAT12 or FAT16 root lies outside the clusters and has none.
  FileChain root_chain;
  std::vector<InventoryEntry> entries;
  std::vector<DirectoryFault> directory_faults;
};

// Throws DriveError when the boot sector, the root directory or the FAT cannot be read.
VolumeInventory TakeInventory(drive::Medium& medium);

}  // namespace diskcat::fat
