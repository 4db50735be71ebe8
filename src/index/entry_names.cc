/*
 * Packs names behind their lengths, and reads the lengths that the inline TakeName passes on:
 * those of several bytes, and those of one byte that overrun the value.
 */
#include "index/entry_names.h"

namespace diskcat::index {

void EntryNamesPacker::Add(std::string_view short_name, std::string_view long_name) {
  AddLength(short_name.size());
  packed_ += short_name;
  AddLength(long_name.size());
  packed_ += long_name;
}

void EntryNamesPacker::AddLength(std::size_t length) {
  // 300 is written as ACh 02h: its low 7 bits, 44, with the high bit set, then 2.
  while (length >= 0x80) {
    packed_ += static_cast<char>(0x80 | (length & 0x7F));
    length >>= 7;
  }
  packed_ += static_cast<char>(length);
}

bool PackedNames::TakeLongName(std::string_view& name) {
  // Four groups (up to 256 MiB) are more than any name needs; more is a damaged value.
  std::uint32_t length = 0;
  for (int shift = 0;; shift += 7) {
    if (rest_.empty() || shift > 21) return false;
    const auto byte = static_cast<unsigned char>(rest_.front());
    rest_.remove_prefix(1);
    length |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  // The length bytes are already consumed here; Next then drops the rest.
  if (length > rest_.size()) return false;
  name = rest_.substr(0, length);
  rest_.remove_prefix(length);
  return true;
}

}  // namespace diskcat::index
