#include "services/line_scanner.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace diskcat {
namespace {

bool IsLineControl(std::uint8_t byte) { return byte == 13 || byte == 10 || byte == 0 || byte == 26; }

}  // namespace

std::size_t FindLineControl(const std::uint8_t* data, std::size_t size) {
  std::size_t offset = 0;
#if defined(__SSE2__)
  // Catalogue searches read every line of large files: sixteen bytes a step keeps them cheap.
  const __m128i cr = _mm_set1_epi8(13), lf = _mm_set1_epi8(10), nul = _mm_setzero_si128(),
                eof = _mm_set1_epi8(26);
  for (; offset + 16 <= size; offset += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + offset));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)),
                                      _mm_or_si128(_mm_cmpeq_epi8(block, nul), _mm_cmpeq_epi8(block, eof)));
    if (const int mask = _mm_movemask_epi8(hits)) return offset + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  for (; offset < size; ++offset) {
    if (IsLineControl(data[offset])) return offset;
  }
  return size;
}

}  // namespace diskcat
