/*
 * Builds the part of a record that precedes its payload; the caller sends the payload itself.
 */
#include "scan/archive_protocol.h"

namespace diskcat::scan {

std::string EncodeRecordHead(RecordKind kind, std::string_view name, std::uint64_t payload_length) {
  // Cut before the length is taken, so that the two agree; ArchiveMembers::Next refuses a longer
  // name.
  if (name.size() > kNameCap) name = name.substr(0, kNameCap);
  std::string head(1, static_cast<char>(kind));
  const auto length = static_cast<std::uint32_t>(name.size());
  for (int i = 0; i < 4; ++i) head.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  head.append(name);
  for (int i = 0; i < 8; ++i) head.push_back(static_cast<char>((payload_length >> (8 * i)) & 0xFF));
  return head;
}

}  // namespace diskcat::scan
