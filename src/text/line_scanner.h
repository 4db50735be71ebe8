#pragma once
// Finds the bytes that the line reader must act on: CR, LF, NUL or Ctrl-Z. Catalogue searches run
// these over every line of large files, so the common case is taken in blocks, not byte by byte.

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace diskcat::text {

// Offset of the first CR, LF, NUL or Ctrl-Z in [data, data + size), or `size` when there is none.
inline std::size_t FindLineControl(const std::uint8_t* data, std::size_t size) {
  std::size_t offset = 0;
#if defined(__SSE2__)
  // All four bytes are below 32: one unsigned comparison finds the candidates, and only a block
  // holding one is looked at byte by byte.
  const __m128i below = _mm_set1_epi8(31);
  for (; offset + 16 <= size; offset += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + offset));
    int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, below), block));
    while (mask != 0) {
      const int at = __builtin_ctz(mask);
      const std::uint8_t byte = data[offset + at];
      if (byte == 13 || byte == 10 || byte == 0 || byte == 26) return offset + static_cast<std::size_t>(at);
      mask &= mask - 1;
    }
  }
#endif
  for (; offset < size; ++offset) {
    const std::uint8_t byte = data[offset];
    if (byte == 13 || byte == 10 || byte == 0 || byte == 26) return offset;
  }
  return size;
}

// Where a run of plain lines ends; see ScanPlainLines.
struct PlainLines {
  std::size_t stop;         // offset of the first byte not taken
  bool found;               // the last line taken equals the text; `stop` is just past it
  bool took_lines;          // at least one line was taken: the last one follows
  std::size_t last_start;
  std::size_t last_length;
};

// Takes the lines of data[from, fill) one after another, as the line reader would, for as long as
// each is plain: ended by a CR whose next byte is also below `fill`, holding no NUL, Ctrl-Z or LF,
// and no longer than the longest text. A plain line reads as exactly its bytes, with the LF after
// its CR consumed. Stops after the first line equal to `text`, or before the first line that is
// not plain, which the line reader must take byte by byte. An LF at `from` counts as one kept in
// the line. The bytes up to `fill` rounded up to a multiple of 64 must be readable (the unused
// tail of a read buffer whose size is a multiple of 64).
PlainLines ScanPlainLines(const std::uint8_t* data, std::size_t from, std::size_t fill, std::string_view text);

// The same scan with only the instructions that every machine of the kind has, where
// ScanPlainLines takes wider ones when the processor offers them.
PlainLines ScanPlainLinesBaseline(const std::uint8_t* data, std::size_t from, std::size_t fill, std::string_view text);

// How many bytes ControlCandidateBits looks at.
inline constexpr std::size_t kLineControlWindow = 64;

// One bit per byte of the 64 at `data` (all readable) that may be CR, LF, NUL or Ctrl-Z: every
// byte up to Ctrl-Z, the largest of the four. A line of a known shape is told from others by
// where these bits lie, without a loop over its bytes; a bit may also stand for another control
// byte, so a caller checks the byte itself before it relies on one.
inline std::uint64_t ControlCandidateBits(const std::uint8_t* data) {
  std::uint64_t bits = 0;
#if defined(__SSE2__)
  const __m128i ctrl_z = _mm_set1_epi8(26);
  for (int part = 0; part < 4; ++part) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * part));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(block, ctrl_z), block);
    bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(low))) << (16 * part);
  }
#else
  for (std::size_t at = 0; at < kLineControlWindow; ++at) {
    if (data[at] <= 26) bits |= std::uint64_t{1} << at;
  }
#endif
  return bits;
}

}  // namespace diskcat::text
