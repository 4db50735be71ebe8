#pragma once
// CRC-16-CCITT (polynomial 1021h, register preset to FFFFh) as diskette controllers compute it
// over an address mark and its field: the CRC of a field followed by its own CRC is 0.

#include <cstdint>
#include <span>

namespace diskcat::drive::flux {

inline constexpr std::uint16_t kCrcPreset = 0xFFFF;

// `crc` carried on over `bytes`.
std::uint16_t Crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc = kCrcPreset);

}  // namespace diskcat::drive::flux
