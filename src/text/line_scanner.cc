#include "text/line_scanner.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "text/text_limit.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace diskcat::text {
namespace {

constexpr std::size_t kBlock = 64;
constexpr std::uint8_t kCarriageReturn = 13, kLineFeed = 10, kNul = 0, kCtrlZ = 26;

// One bit per byte of a 64-byte block.
struct BlockMasks {
  std::uint64_t carriage_returns;
  std::uint64_t line_feeds;
  std::uint64_t nuls_and_ctrl_z;
};

#if defined(__x86_64__)
std::uint64_t Bits16(__m128i a, __m128i b, __m128i c, __m128i d) {
  return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(a))) |
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(b))) << 16 |
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(c))) << 32 |
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(d))) << 48;
}

__m128i Equal16(__m128i v, std::uint8_t byte) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(byte))); }
__m128i Rare16(__m128i v) { return _mm_or_si128(Equal16(v, kNul), Equal16(v, kCtrlZ)); }

BlockMasks MasksSse2(const std::uint8_t* block) {
  __m128i v[4];
  for (int i = 0; i < 4; ++i) v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
  BlockMasks masks;
  masks.carriage_returns = Bits16(Equal16(v[0], kCarriageReturn), Equal16(v[1], kCarriageReturn),
                                  Equal16(v[2], kCarriageReturn), Equal16(v[3], kCarriageReturn));
  masks.line_feeds =
      Bits16(Equal16(v[0], kLineFeed), Equal16(v[1], kLineFeed), Equal16(v[2], kLineFeed), Equal16(v[3], kLineFeed));
  // NUL and Ctrl-Z hardly ever occur: one test of all four vectors settles the common block.
  const __m128i any = _mm_or_si128(_mm_or_si128(Rare16(v[0]), Rare16(v[1])), _mm_or_si128(Rare16(v[2]), Rare16(v[3])));
  masks.nuls_and_ctrl_z =
      _mm_movemask_epi8(any) == 0 ? 0 : Bits16(Rare16(v[0]), Rare16(v[1]), Rare16(v[2]), Rare16(v[3]));
  return masks;
}

__attribute__((target("avx2"))) std::uint64_t Bits32(__m256i low, __m256i high) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(low))) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

__attribute__((target("avx2"))) __m256i Equal32(__m256i v, std::uint8_t byte) {
  return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(byte)));
}

__attribute__((target("avx2"))) __m256i Rare32(__m256i v) {
  return _mm256_or_si256(Equal32(v, kNul), Equal32(v, kCtrlZ));
}

__attribute__((target("avx2"))) BlockMasks MasksAvx2(const std::uint8_t* block) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
  BlockMasks masks;
  masks.carriage_returns = Bits32(Equal32(low, kCarriageReturn), Equal32(high, kCarriageReturn));
  masks.line_feeds = Bits32(Equal32(low, kLineFeed), Equal32(high, kLineFeed));
  const __m256i any = _mm256_or_si256(Rare32(low), Rare32(high));
  masks.nuls_and_ctrl_z = _mm256_testz_si256(any, any) ? 0 : Bits32(Rare32(low), Rare32(high));
  return masks;
}
#else
BlockMasks MasksPortable(const std::uint8_t* block) {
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

// The bits below `limit` of the block at `base`.
std::uint64_t Below(std::size_t limit, std::size_t base) {
  if (limit <= base) return 0;
  return limit - base >= kBlock ? ~std::uint64_t{0} : (std::uint64_t{1} << (limit - base)) - 1;
}

// Where lines may begin, one bit per byte, for the blocks of one scan: a line of the text's
// length that ends at a CR begins that many bytes before it, up to the longest text back.
class LineStarts {
 public:
  explicit LineStarts(std::size_t first_block) : first_block_(first_block) {}
  void Set(std::size_t block, std::uint64_t starts) { words_[block % kWords] = starts; }
  // Bit i tells whether a line may begin at base + i - distance, base being the block's first byte.
  std::uint64_t Before(std::size_t block, std::size_t distance) const {
    const std::size_t shift = distance % kBlock, back = distance / kBlock;
    const std::uint64_t nearer = Word(block, back);
    if (shift == 0) return nearer;
    return nearer << shift | Word(block, back + 1) >> (kBlock - shift);
  }

 private:
  // The blocks of this scan as far back as the longest text reaches; older ones are overwritten.
  static constexpr std::size_t kWords = 1024;
  static_assert(kWords > kLongestText / kBlock + 1);
  // Nothing begins before the scan.
  std::uint64_t Word(std::size_t block, std::size_t back) const {
    return back > block - first_block_ ? 0 : words_[(block - back) % kWords];
  }
  std::size_t first_block_;
  std::array<std::uint64_t, kWords> words_;
};

// The scan's end once no CR at or after `limit` may end a line: every line up to the last CR
// before `limit` is taken.
PlainLines TakenBefore(const std::uint8_t* data, std::size_t from, std::size_t limit) {
  PlainLines scan{from, false, false, 0, 0};
  if (limit <= from) return scan;
  const void* last = ::memrchr(data + from, kCarriageReturn, limit - from);
  if (last == nullptr) return scan;
  const std::size_t end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(last) - data);
  const void* before = end > from ? ::memrchr(data + from, kCarriageReturn, end - from) : nullptr;
  std::size_t start = from;
  if (before != nullptr) {
    start = static_cast<std::size_t>(static_cast<const std::uint8_t*>(before) - data) + 1;
    if (data[start] == kLineFeed) ++start;
  }
  scan.stop = end + 1 + (data[end + 1] == kLineFeed ? 1 : 0);
  scan.took_lines = true;
  scan.last_start = start;
  scan.last_length = end - start;
  return scan;
}

// A text holding a byte that ends or changes lines never equals a plain line.
bool CanBePlainLine(std::string_view text) {
  if (text.size() > kLongestText) return false;
  for (char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == kCarriageReturn || byte == kLineFeed || byte == kNul || byte == kCtrlZ) return false;
  }
  return true;
}

// A line longer than the longest text holds at least this many whole blocks without a CR.
constexpr std::size_t kLongRun = 500;
static_assert((kLongRun + 2) * kBlock <= kLongestText + 1);

// A block's CRs, LFs and rare bytes become bit masks, and the lines are never visited one by one:
// a plain line begins after a CR or an LF (an LF in plain lines always follows a CR), so a line
// can equal the text only at a CR that stands the text's length after a line start. Only those
// are compared. A line that may outgrow the longest text shows as a long run of blocks without a
// CR; it and every line after it are left to the byte-by-byte reader.
// kShortText: the text is 1 to 63 bytes long and can match, so the line starts it looks back at
// are in this block or the one before.
template <bool kShortText>
class BlockScan {
 public:
  BlockScan(const std::uint8_t* data, std::size_t from, std::size_t fill, std::string_view text)
      : data_(data), text_(text), can_match_(kShortText || CanBePlainLine(text)), starts_(from / kBlock),
        limit_(fill - 1) {}  // a CR at the last byte waits for the byte after it

  // Takes the block at `base`; true when the scan ends in it, with a hit in `hit` if there is one.
  // `begins_here` marks where the scan itself begins, a line start whatever comes before it.
  bool Take(std::size_t base, const BlockMasks& masks, std::uint64_t begins_here, PlainLines& hit) {
    const std::uint64_t carriage_returns = masks.carriage_returns, line_feeds = masks.line_feeds;
    // An LF that follows no CR is kept in its line (and makes a CR after it ordinary).
    const std::uint64_t rare = masks.nuls_and_ctrl_z | (line_feeds & ~(carriage_returns << 1 | carriage_return_carry_));
    if (rare != 0) limit_ = std::min(limit_, base + static_cast<std::size_t>(__builtin_ctzll(rare)));
    blocks_without_cr_ = carriage_returns != 0 ? 0 : blocks_without_cr_ + 1;
    if (blocks_without_cr_ == kLongRun) limit_ = std::min(limit_, base + kBlock - kLongRun * kBlock);
    const std::uint64_t ends = carriage_returns | line_feeds;
    // The LF of a CR LF begins no line that can match: the text holds no LF.
    const std::uint64_t begins = ((ends << 1 | start_carry_) & ~line_feeds) | begins_here;
    carriage_return_carry_ = carriage_returns >> 63;
    start_carry_ = ends >> 63;
    std::uint64_t candidates = carriage_returns & BeginsBefore(base, begins);
    if (candidates != 0) {
      for (candidates &= Below(limit_, base); candidates != 0; candidates &= candidates - 1) {
        const std::size_t end = base + static_cast<std::size_t>(__builtin_ctzll(candidates));
        if (Matches(end)) {
          hit = PlainLines{end + 1 + (data_[end + 1] == kLineFeed ? 1 : 0), true, true, end - text_.size(), text_.size()};
          return true;
        }
      }
    }
    return limit_ < base + kBlock;
  }

  std::size_t limit() const { return limit_; }

 private:
  // Bit i: a line may begin the text's length before byte base + i.
  std::uint64_t BeginsBefore(std::size_t base, std::uint64_t begins) {
    const std::size_t length = text_.size();
    if constexpr (kShortText) {
      const std::uint64_t shifted = begins << length | previous_begins_ >> (kBlock - length);
      previous_begins_ = begins;
      return shifted;
    } else {
      starts_.Set(base / kBlock, begins);
      return can_match_ ? starts_.Before(base / kBlock, length) : 0;
    }
  }

  bool Matches(std::size_t end) const {
    return text_.empty() || std::memcmp(data_ + end - text_.size(), text_.data(), text_.size()) == 0;
  }

  const std::uint8_t* data_;
  std::string_view text_;
  bool can_match_;
  LineStarts starts_;
  std::uint64_t previous_begins_ = 0;
  std::size_t limit_;
  std::size_t blocks_without_cr_ = 0;
  std::uint64_t carriage_return_carry_ = 0;  // the byte before the block is a CR
  std::uint64_t start_carry_ = 0;            // the byte before the block is a CR or an LF
};

BlockMasks Within(BlockMasks masks, std::uint64_t bits) {
  return {masks.carriage_returns & bits, masks.line_feeds & bits, masks.nuls_and_ctrl_z & bits};
}

// The first and last blocks hold bytes outside [from, fill); the ones between are whole.
template <BlockMasks (*kMasksOf)(const std::uint8_t*), bool kShortText>
PlainLines ScanWith(const std::uint8_t* data, std::size_t from, std::size_t fill, std::string_view text) {
  BlockScan<kShortText> scan(data, from, fill, text);
  PlainLines hit{};
  std::size_t base = from - from % kBlock;
  const BlockMasks first = Within(kMasksOf(data + base), InRange(base, from, fill));
  if (scan.Take(base, first, std::uint64_t{1} << (from - base), hit)) return hit.found ? hit : TakenBefore(data, from, scan.limit());
  for (base += kBlock; base + kBlock <= fill; base += kBlock) {
    if (scan.Take(base, kMasksOf(data + base), 0, hit)) return hit.found ? hit : TakenBefore(data, from, scan.limit());
  }
  if (base < fill && scan.Take(base, Within(kMasksOf(data + base), InRange(base, from, fill)), 0, hit) && hit.found) {
    return hit;
  }
  return TakenBefore(data, from, scan.limit());
}

template <BlockMasks (*kMasksOf)(const std::uint8_t*)>
PlainLines ScanFor(const std::uint8_t* data, std::size_t from, std::size_t fill, std::string_view text) {
  if (from >= fill) return PlainLines{from, false, false, 0, 0};
  if (!text.empty() && text.size() < kBlock && CanBePlainLine(text)) {
    return ScanWith<kMasksOf, true>(data, from, fill, text);
  }
  return ScanWith<kMasksOf, false>(data, from, fill, text);
}

#if defined(__x86_64__)
// Everything it calls is compiled into it, so that the block masks take the AVX2 instructions.
__attribute__((target("avx2"), flatten)) PlainLines ScanAvx2(const std::uint8_t* data, std::size_t from, std::size_t fill,
                                                     std::string_view text) {
  return ScanFor<MasksAvx2>(data, from, fill, text);
}

__attribute__((flatten)) PlainLines ScanSse2(const std::uint8_t* data, std::size_t from, std::size_t fill, std::string_view text) {
  return ScanFor<MasksSse2>(data, from, fill, text);
}
#else
PlainLines ScanPortable(const std::uint8_t* data, std::size_t from, std::size_t fill, std::string_view text) {
  return ScanFor<MasksPortable>(data, from, fill, text);
}
#endif

}  // namespace

PlainLines ScanPlainLines(const std::uint8_t* data, std::size_t from, std::size_t fill, std::string_view text) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? ScanAvx2(data, from, fill, text) : ScanSse2(data, from, fill, text);
#else
  return ScanPortable(data, from, fill, text);
#endif
}

PlainLines ScanPlainLinesBaseline(const std::uint8_t* data, std::size_t from, std::size_t fill, std::string_view text) {
#if defined(__x86_64__)
  return ScanSse2(data, from, fill, text);
#else
  return ScanPortable(data, from, fill, text);
#endif
}

}  // namespace diskcat::text
