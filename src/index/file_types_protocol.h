#pragma once
// What the file-types helper and its caller say through their pipes, in the byte order of the
// machine they share: each request is one sample, a u32 length and its bytes; the helper answers
// each at once, before reading the next, with its type as a u32 length (kNoType: none) and its text.
// Answering sample by sample lets the caller go on reading a diskette while its files are typed.

#include <magic.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace diskcat::index {

inline constexpr std::uint32_t kNoType = 0xFFFFFFFF;
inline constexpr std::uint32_t kMaxTypeBytes = 4096;

void AppendSample(std::string& request, std::span<const std::uint8_t> sample);
// Appends one type of the reply; none, or one longer than kMaxTypeBytes, as kNoType.
void AppendType(std::string& reply, const char* type);

// Takes one whole type from the front of `replies`. Nothing while it holds only part of one;
// false when it holds what no helper sends.
struct TakenType {
  bool complete = false;
  std::optional<std::string> type;
};
bool TakeType(std::string& replies, TakenType& taken);

// libmagic with its default database, or null when it cannot be loaded.
magic_t OpenMagic();

}  // namespace diskcat::index
