#pragma once
// Directory entries as the listing needs them, and the long names assembled from their slots.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace diskcat::fat {

struct DirectoryEntry {
  std::string name;        // 8 bytes as stored, a leading 05h turned back into E5h
  std::string extension;   // 3 bytes as stored
  std::uint8_t attributes = 0;
  std::uint16_t date = 0;  // packed as on disk
  std::uint16_t time = 0;
  std::uint32_t size = 0;
  std::uint32_t first_cluster = 0;  // both halves as stored; only FAT32 uses the high one
  std::optional<std::string> long_name;  // code page 437

  bool IsDirectory() const;
  // The "." and ".." entries that every subdirectory starts with.
  bool IsDotEntry() const;
  bool IsHiddenOrSystem() const;
  bool IsVolumeLabel() const;
};

// Which live entries a listing shows: those DOS shows by default, or every one, hidden and system
// entries included (dir's /A). The volume label is never one of them.
enum class Shown { kVisible, kAll };

// What one 32-byte record is.
enum class RecordKind { kEnd, kDeleted, kLongNameSlot, kEntry };
RecordKind KindOf(const std::uint8_t* record);

// The checksum of an 11-byte short name that its long-name slots carry.
std::uint8_t ShortNameChecksum(const std::uint8_t* name11);

// Collects the slots that precede a short entry; a long name counts only when its slots come in
// order, from the one marked last down to 1, all with the checksum of the entry they precede.
class LongNameAssembler {
 public:
  void AddSlot(const std::uint8_t* record);
  // The long name for the short entry `record`; the collected slots are used up either way.
  std::optional<std::string> TakeFor(const std::uint8_t* record);
  void Reset() {
    expected_ = 0;
    complete_ = false;
  }

 private:
  std::vector<std::uint16_t> chars_;
  std::uint8_t checksum_ = 0;
  unsigned expected_ = 0;  // the sequence number the next slot must carry; 0: none collected
  bool complete_ = false;
};

// Decodes a short entry (KindOf == kEntry).
DirectoryEntry DecodeEntry(const std::uint8_t* record);

}  // namespace diskcat::fat
