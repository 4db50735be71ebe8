#include "services/line_scanner.h"

#include <cstring>

#include "services/text_limit.h"

namespace diskcat {
namespace {

constexpr std::size_t kBlock = 64;
constexpr std::uint8_t kCarriageReturn = 13, kLineFeed = 10, kNul = 0, kCtrlZ = 26;

// One bit per byte of a 64-byte block.
struct BlockMasks {
  std::uint64_t carriage_returns;
  std::uint64_t line_feeds;
  std::uint64_t nuls_and_ctrl_z;
};

#if defined(__SSE2__)
std::uint64_t Bits(__m128i a, __m128i b, __m128i c, __m128i d) {
  return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(a))) |
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(b))) << 16 |
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(c))) << 32 |
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(d))) << 48;
}

BlockMasks MasksOf(const std::uint8_t* block) {
  __m128i v[4];
  for (int i = 0; i < 4; ++i) v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
  auto equal = [&](int i, std::uint8_t byte) { return _mm_cmpeq_epi8(v[i], _mm_set1_epi8(static_cast<char>(byte))); };
  auto rare = [&](int i) { return _mm_or_si128(equal(i, kNul), equal(i, kCtrlZ)); };
  BlockMasks masks;
  masks.carriage_returns = Bits(equal(0, kCarriageReturn), equal(1, kCarriageReturn), equal(2, kCarriageReturn),
                                equal(3, kCarriageReturn));
  masks.line_feeds = Bits(equal(0, kLineFeed), equal(1, kLineFeed), equal(2, kLineFeed), equal(3, kLineFeed));
  // NUL and Ctrl-Z hardly ever occur: one test of all four vectors settles the common block.
  const __m128i any_rare = _mm_or_si128(_mm_or_si128(rare(0), rare(1)), _mm_or_si128(rare(2), rare(3)));
  masks.nuls_and_ctrl_z = _mm_movemask_epi8(any_rare) == 0 ? 0 : Bits(rare(0), rare(1), rare(2), rare(3));
  return masks;
}
#else
BlockMasks MasksOf(const std::uint8_t* block) {
  BlockMasks masks{0, 0, 0};
  for (std::size_t i = 0; i < kBlock; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (block[i] == kCarriageReturn) masks.carriage_returns |= bit;
    if (block[i] == kLineFeed) masks.line_feeds |= bit;
    if (block[i] == kNul || block[i] == kCtrlZ) masks.nuls_and_ctrl_z |= bit;
  }
  return masks;
}
#endif

// The bits of the block at `base` that stand for bytes in [from, fill).
std::uint64_t InRange(std::size_t base, std::size_t from, std::size_t fill) {
  std::uint64_t bits = ~std::uint64_t{0};
  if (from > base) bits <<= from - base;
  if (fill - base < kBlock) bits &= (std::uint64_t{1} << (fill - base)) - 1;
  return bits;
}

}  // namespace

PlainLines ScanPlainLines(const std::uint8_t* data, std::size_t from, std::size_t fill, std::string_view text) {
  PlainLines scan{from, false, 0, 0, 0};
  std::size_t start = from;
  std::uint64_t carriage_return_before = 0;  // the byte before the block is a CR in range
  for (std::size_t base = from - from % kBlock; base < fill; base += kBlock) {
    const BlockMasks masks = MasksOf(data + base);
    const std::uint64_t in_range = InRange(base, from, fill);
    std::uint64_t carriage_returns = masks.carriage_returns & in_range;
    // An LF that follows no CR is kept in the line; the reader must take that line byte by byte.
    const std::uint64_t lone_line_feeds = masks.line_feeds & ~(carriage_returns << 1 | carriage_return_before);
    const std::uint64_t rare = (masks.nuls_and_ctrl_z | lone_line_feeds) & in_range;
    carriage_return_before = carriage_returns >> 63;
    const std::size_t first_rare = rare != 0 ? base + static_cast<std::size_t>(__builtin_ctzll(rare)) : fill;
    for (; carriage_returns != 0; carriage_returns &= carriage_returns - 1) {
      const std::size_t end = base + static_cast<std::size_t>(__builtin_ctzll(carriage_returns));
      // The byte after the CR must be here too: the reader looks at it for an LF.
      if (end >= first_rare || end + 1 >= fill) return scan;
      const std::size_t length = end - start;
      if (length == text.size() || length > kLongestText) {
        if (length > kLongestText) return scan;
        if (length == 0 || std::memcmp(data + start, text.data(), length) == 0) scan.found = true;
      }
      scan.lines += 1;
      scan.last_start = start;
      scan.last_length = length;
      start = end + 1 + (data[end + 1] == kLineFeed ? 1 : 0);
      scan.stop = start;
      if (scan.found) return scan;
    }
    if (rare != 0) return scan;
  }
  return scan;
}

}  // namespace diskcat
