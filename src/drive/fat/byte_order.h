#pragma once
// Little-endian fields of on-disk structures. The caller has checked that the field lies inside.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace diskcat::fat {

inline std::uint16_t U16At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(U16At(bytes, offset)) |
         (static_cast<std::uint32_t>(U16At(bytes, offset + 2)) << 16);
}

}  // namespace diskcat::fat
