/*
 * Classifies and decodes raw 32-byte directory records and rebuilds long names from the slots
 * stored ahead of a short entry. A caller runs KindOf on each record, passes slots to AddSlot, and
 * at the short entry calls DecodeEntry and TakeFor; the assembler carries its state between those
 * calls.
 */
#include "drive/fat/directory_entry.h"

#include "drive/fat/cp437.h"
#include "drive/fat/fat_format.h"

namespace diskcat::fat {
namespace {

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t U32(const std::uint8_t* p) { return U16(p) | (static_cast<std::uint32_t>(U16(p + 2)) << 16); }

}  // namespace

bool DirectoryEntry::IsDirectory() const { return attributes & kAttrDirectory; }
bool DirectoryEntry::IsHiddenOrSystem() const { return attributes & (kAttrHidden | kAttrSystem); }
bool DirectoryEntry::IsVolumeLabel() const { return attributes & kAttrVolumeLabel; }
bool DirectoryEntry::IsDotEntry() const {
  return IsDirectory() && extension == "   " && (name == ".       " || name == "..      ");
}

RecordKind KindOf(const std::uint8_t* record) {
  if (record[0] == kEndOfDirectoryMark) return RecordKind::kEnd;
  if (record[0] == kDeletedMark) return RecordKind::kDeleted;
  // Tested before the entry case because a slot's attributes include the volume label bit, and it
  // would pass for a label.
  if ((record[kAttributeOffset] & kAttrLongNameMask) == kAttrLongName) return RecordKind::kLongNameSlot;
  return RecordKind::kEntry;
}

std::uint8_t ShortNameChecksum(const std::uint8_t* name11) {
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < kNameLength + kExtensionLength; ++i) {
    // Rotates the sum right by one bit, then adds the byte modulo 256: 41h becomes A0h, and adding
    // 42h gives E2h.
    sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + name11[i]);
  }
  return sum;
}

void LongNameAssembler::AddSlot(const std::uint8_t* record) {
  const std::uint8_t sequence = record[kLongNameSequenceOffset];
  const unsigned number = sequence & kLongNameSequenceMask;
  // The flagged slot comes first on disk but holds the end of the name, so its number sizes the
  // buffer. It also starts afresh, whatever was collected before.
  if (sequence & kLongNameLastSlotFlag) {
    if (number == 0 || number > kLongNameMaxSlots) return Reset();
    chars_.assign(number * kLongNameCharsPerSlot, 0);
    checksum_ = record[kLongNameChecksumOffset];
  } else if (expected_ == 0 || number != expected_ || record[kLongNameChecksumOffset] != checksum_) {
    // A gap or a foreign checksum drops the name; further slots are ignored until the next flagged
    // one.
    return Reset();
  }
  for (std::size_t i = 0; i < kLongNameCharsPerSlot; ++i) {
    chars_[(number - 1) * kLongNameCharsPerSlot + i] = U16(record + kLongNameCharOffsets[i]);
  }
  complete_ = number == 1;
  expected_ = number - 1;
  if (complete_) expected_ = 0;
}

std::optional<std::string> LongNameAssembler::TakeFor(const std::uint8_t* record) {
  // The checksum covers the stored bytes, before a leading 05h is turned back.
  const bool valid = complete_ && ShortNameChecksum(record) == checksum_;
  complete_ = false;
  expected_ = 0;
  if (!valid) return std::nullopt;
  std::vector<std::uint16_t> text;
  for (std::uint16_t c : chars_) {
    if (c == 0) break;
    text.push_back(c);
  }
  if (text.empty()) return std::nullopt;
  return Cp437FromUcs2(text);
}

DirectoryEntry DecodeEntry(const std::uint8_t* record) {
  DirectoryEntry entry;
  entry.name.assign(reinterpret_cast<const char*>(record), kNameLength);
  // A real E5h is stored as 05h, since E5h in this place marks a deleted record.
  if (record[0] == kEscapedE5Mark) entry.name[0] = static_cast<char>(kDeletedMark);
  entry.extension.assign(reinterpret_cast<const char*>(record + kNameLength), kExtensionLength);
  entry.attributes = record[kAttributeOffset];
  entry.time = U16(record + kTimeOffset);
  entry.date = U16(record + kDateOffset);
  entry.size = U32(record + kFileSizeOffset);
  entry.first_cluster = U16(record + kFirstClusterLoOffset) |
                        (static_cast<std::uint32_t>(U16(record + kFirstClusterHiOffset)) << 16);
  return entry;
}

}  // namespace diskcat::fat
