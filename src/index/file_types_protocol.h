#pragma once
// What the file-types helper and its caller say through their pipes, in the byte order of the
// machine they share: a request is a u32 count, then each sample as a u32 length and its bytes; the
// reply is each type as a u32 length (kNoType: none) and its text.

#include <magic.h>

#include <cstdint>
#include <string>
#include <vector>

namespace diskcat::index {

inline constexpr std::uint32_t kNoType = 0xFFFFFFFF;
inline constexpr std::uint32_t kMaxTypeBytes = 4096;
inline constexpr std::uint32_t kMaxSamples = 1u << 20;

std::string EncodeRequest(const std::vector<std::vector<std::uint8_t>>& samples);
// Appends one type of the reply; none, or one longer than kMaxTypeBytes, as kNoType.
void AppendType(std::string& reply, const char* type);
// libmagic with its default database, or null when it cannot be loaded.
magic_t OpenMagic();

}  // namespace diskcat::index
