#pragma once
// Finds the next byte that the line reader must act on: CR, LF, NUL or Ctrl-Z. Inline, because
// catalogue searches call it once for every line of large files.

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace diskcat {

// Offset of the first CR, LF, NUL or Ctrl-Z in [data, data + size), or `size` when there is none.
inline std::size_t FindLineControl(const std::uint8_t* data, std::size_t size) {
  std::size_t offset = 0;
#if defined(__SSE2__)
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
    const std::uint8_t byte = data[offset];
    if (byte == 13 || byte == 10 || byte == 0 || byte == 26) return offset;
  }
  return size;
}

}  // namespace diskcat
