/*
 * Frames the records that the DAT reader's role sends through its pipe, and splits a rom's payload
 * back into its NUL-ended fields.
 */
#include "identify/dat_protocol.h"

namespace diskcat::identify {

std::string EncodeDatRecord(DatRecord kind, std::string_view payload) {
  std::string record(1, static_cast<char>(kind));
  const auto length = static_cast<std::uint32_t>(payload.size());
  // The lowest byte goes first: a payload of 300 bytes (0x12C) has the length bytes 2C 01 00 00.
  for (int shift = 0; shift < 32; shift += 8) record.push_back(static_cast<char>((length >> shift) & 0xFF));
  record.append(payload);
  return record;
}

std::vector<std::string_view> RomFields(std::string_view payload) {
  std::vector<std::string_view> fields;
  while (!payload.empty()) {
    const std::size_t end = payload.find('\0');
    if (end == std::string_view::npos) {
      fields.push_back(payload);  // unended: one field too many, so the record is refused
      fields.emplace_back();
      break;
    }
    fields.push_back(payload.substr(0, end));
    payload.remove_prefix(end + 1);
  }
  return fields;
}

}  // namespace diskcat::identify
