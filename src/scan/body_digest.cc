#include "scan/body_digest.h"

#include <cstdint>
#include <cstring>

namespace diskcat::scan {
namespace {

constexpr std::uint64_t kSecret[6] = {0xa0761d6478bd642full, 0xe7037ed1a0b428dbull, 0x8ebc6af09c88c6e3ull,
                                      0x589965cc75374cc3ull, 0x1d8e4e27c47d124full, 0x9e3779b97f4a7c15ull};

// The 128-bit product folded to 64 bits: every bit of either side reaches every bit of the result.
std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
  __extension__ using Wide = unsigned __int128;
  const Wide product = static_cast<Wide>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

std::uint64_t Load(const char* at, std::size_t length) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, length);
  return word;
}

}  // namespace

std::string BodyDigestOf(std::string_view bytes) {
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  // Two chains of different secrets: where one loses what came before (a factor of zero), the
  // other keeps it.
  std::uint64_t low = kSecret[4] ^ bytes.size(), high = kSecret[5] ^ bytes.size();
  while (left > 0) {
    const std::size_t step = left < 16 ? left : 16;
    const std::uint64_t a = Load(at, step < 8 ? step : 8);
    const std::uint64_t b = step > 8 ? Load(at + 8, step - 8) : 0;
    low = Mix(a ^ kSecret[0] ^ low, b ^ kSecret[1]);
    high = Mix(a ^ kSecret[2], b ^ kSecret[3] ^ high);
    at += step;
    left -= step;
  }
  const std::uint64_t words[2] = {Mix(low ^ kSecret[4], high ^ kSecret[0]), Mix(high ^ kSecret[5], low ^ kSecret[2])};
  std::string value(16, '\0');
  for (int i = 0; i < 16; ++i) value[i] = static_cast<char>(words[i / 8] >> (8 * (i % 8)));
  return value;
}

}  // namespace diskcat::scan
