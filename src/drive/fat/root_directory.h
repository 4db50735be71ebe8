#pragma once
// Everything `dir A:` shows of a volume: its label, serial number, root entries and free space.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drive/fat/directory_entry.h"
#include "drive/medium.h"

namespace diskcat::fat {

struct VolumeDirectory {
  std::optional<std::string> label;      // the label entry's 11 bytes, trailing blanks removed
  std::optional<std::uint32_t> serial;   // only with an extended parameter block
  std::vector<DirectoryEntry> entries;   // live short entries other than the label, in disk order
  std::uint64_t free_bytes = 0;
};

// Reads the volume afresh. Throws DriveError naming the cause when it cannot be read or is damaged.
VolumeDirectory ReadVolumeDirectory(drive::Medium& medium);

}  // namespace diskcat::fat
