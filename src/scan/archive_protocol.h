#pragma once
// What the archive reader process sends its parent through a pipe: one record per member, then
// one that ends the archive. A record is its kind (one byte), the member's name (length as 4
// bytes, then the bytes) and its payload (length as 8 bytes, then the bytes), lengths in little-
// endian order.

#include <cstdint>
#include <string>
#include <string_view>

namespace diskcat::scan {

enum class RecordKind : char {
  kMember = 'M',        // payload: the member's bytes
  kMemberFault = 'E',   // payload: why the member was passed over: it is no image
  kMemberDamaged = 'D',  // payload: why the member's bytes could not be read (may be empty)
  kNotAnArchive = 'N',  // the file is no archive the reader knows: no further records
  kArchiveFault = 'F',  // payload: why the archive cannot be read further: no further records
  kEnd = 'Z',           // every member was sent
};

// The largest member read: far beyond any diskette, small enough to hold a few at once.
inline constexpr std::uint64_t kMemberSizeCap = 32ull << 20;
// The longest member name or message passed on.
inline constexpr std::uint32_t kNameCap = 4096;

std::string EncodeRecordHead(RecordKind kind, std::string_view name, std::uint64_t payload_length);

}  // namespace diskcat::scan
