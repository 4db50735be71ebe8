#pragma once
// Whether a line has the exact shape of an entry line of a `dir` listing: name 8, blank,
// extension 3, a 14-column size field (blanks, then digits with a comma every three) or
// `    <DIR>     `, blank, MM-DD-YY, two blanks, the time h:mm and a or p right-aligned in 6
// columns, then nothing or a blank and a long name. Inline and without branches per column,
// because a search looks at every line of catalogues of any size.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/line_scanner.h"
#include "text/text_limit.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace diskcat::catalogue {

inline constexpr std::size_t kEntryLineWidth = 43;
// Where the size field (14 columns) starts.
inline constexpr std::size_t kEntrySizeColumn = 12;

namespace entry_shape {

#if defined(__SSE2__)
// One bit per byte of the 16 at `at`: which are digits, blanks, and equal to `c`.
inline unsigned DigitBits(const char* at) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i offset = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(9)), offset)));
}
inline unsigned BitsEqual(const char* at, char c) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}
#else
inline unsigned DigitBits(const char* at) {
  unsigned bits = 0;
  for (int i = 0; i < 16; ++i) bits |= (at[i] >= '0' && at[i] <= '9' ? 1u : 0u) << i;
  return bits;
}
inline unsigned BitsEqual(const char* at, char c) {
  unsigned bits = 0;
  for (int i = 0; i < 16; ++i) bits |= (at[i] == c ? 1u : 0u) << i;
  return bits;
}
#endif

// Columns 27 to 42: MM-DD-YY, two blanks, the time; the hour shown is 1 to 12.
inline bool DateAndTimeShaped(const char* at) {
  const unsigned digits = DigitBits(at), blanks = BitsEqual(at, ' ');
  constexpr unsigned kDigits = 0b0110'1000'1101'1011, kDashes = 0b0000'0000'0010'0100;
  constexpr unsigned kBlanks = 0b0000'0011'0000'0000, kColon = 0b0001'0000'0000'0000;
  if ((digits & kDigits) != kDigits || (BitsEqual(at, '-') & kDashes) != kDashes ||
      (blanks & kBlanks) != kBlanks || (BitsEqual(at, ':') & kColon) == 0 || ((digits | blanks) & 0x400) == 0) {
    return false;
  }
  if (at[15] != 'a' && at[15] != 'p') return false;
  if (at[10] == ' ') return at[11] != '0';
  return at[10] == '1' && at[11] <= '2';
}

// Columns 12 to 26: the size field and the blank after it.
inline bool SizeFieldShaped(const char* at, bool* is_directory) {
  // Two overlapping words instead of a call to memcmp, which costs more on every line.
  std::uint64_t head, tail, dir_head, dir_tail;
  std::memcpy(&head, at, 8);
  std::memcpy(&tail, at + 6, 8);
  std::memcpy(&dir_head, "    <DIR>     ", 8);
  std::memcpy(&dir_tail, "    <DIR>     " + 6, 8);
  *is_directory = head == dir_head && tail == dir_tail;
  if (*is_directory) return at[14] == ' ';
  const unsigned blanks = BitsEqual(at, ' ');
  if ((blanks & 0x4000) == 0) return false;
  const unsigned leading = blanks & 0x3FFF;
  if ((leading & (leading + 1)) != 0 || leading == 0x3FFF) return false;  // blanks first, then a number
  const unsigned number = ~leading & 0x3FFF;
  // Counted from the field's right end, every fourth column is a comma.
  constexpr unsigned kCommaColumns = (1u << 10) | (1u << 6) | (1u << 2);
  constexpr unsigned kDigitColumns = 0x3FFF & ~kCommaColumns;
  const unsigned first = number & (~number + 1);
  return (DigitBits(at) & number) == (kDigitColumns & number) &&
         (BitsEqual(at, ',') & number) == (kCommaColumns & number) && (first & kCommaColumns) == 0;
}

}  // namespace entry_shape

inline bool HasEntryShape(const char* line, std::size_t size, bool* is_directory) {
  if (size < kEntryLineWidth || line[8] != ' ') return false;
  if (size > kEntryLineWidth && (size == kEntryLineWidth + 1 || line[kEntryLineWidth] != ' ')) return false;
  return entry_shape::SizeFieldShaped(line + 12, is_directory) && entry_shape::DateAndTimeShaped(line + 27);
}

// The length of the plain entry line at the start of `ahead`: its bytes hold no CR, LF, NUL or
// Ctrl-Z, CR LF ends it, and it has an entry's shape. 0 when the line is anything else, or when
// too little is buffered to tell at once; the line reader then takes it by the general rules.
// Inline: the searches of catalogues call it for nearly every line.
inline std::size_t PlainEntryLength(std::string_view ahead) {
  if (ahead.size() < text::kLineControlWindow) return 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(ahead.data());
  // No control byte in the entry's fixed columns, and the blank or the CR after them; the first
  // control byte after them must be the CR of CR LF.
  const std::uint64_t controls = text::ControlCandidateBits(bytes);
  if ((controls & ((std::uint64_t{1} << kEntryLineWidth) - 1)) != 0) return 0;
  std::size_t length;
  if (controls != 0) [[likely]] {
    length = static_cast<std::size_t>(__builtin_ctzll(controls));
  } else {
    length = text::kLineControlWindow + text::FindLineControl(bytes + text::kLineControlWindow, ahead.size() - text::kLineControlWindow);
  }
  if (length + 1 >= ahead.size() || length > text::kLongestText || ahead[length] != '\r' || ahead[length + 1] != '\n') {
    return 0;
  }
  // HasEntryShape's test of what follows the fixed columns, without a branch on whether a long
  // name follows (one line in four or so): the byte after them is buffered either way.
  const bool tail_shaped = (length == kEntryLineWidth) | ((length > kEntryLineWidth + 1) & (ahead[kEntryLineWidth] == ' '));
  bool is_directory = false;
  return tail_shaped && ahead[8] == ' ' && entry_shape::SizeFieldShaped(ahead.data() + kEntrySizeColumn, &is_directory) &&
                 entry_shape::DateAndTimeShaped(ahead.data() + 27)
             ? length
             : 0;
}

// The size in the size field at `field` (kEntrySizeColumn of an entry line that HasEntryShape
// took, not a directory's): its digits stand in fixed columns, a comma between each three, so
// they are weighed where they stand instead of one after another.
inline std::uint64_t ShapedEntrySize(const char* field) {
#if defined(__SSE2__)
  // The 16 bytes from the column before the field: blanks and commas, below '0', count as 0, and
  // the columns outside the field weigh nothing. Each group of three digits (two for the first)
  // is summed in two pairs of 16-bit lanes.
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field - 1));
  const __m128i digits = _mm_subs_epu8(bytes, _mm_set1_epi8('0'));
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), _mm_setr_epi16(0, 10, 1, 0, 100, 10, 1, 0));
  const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), _mm_setr_epi16(100, 10, 1, 0, 100, 10, 1, 0));
  // Each pair summed: the four groups, then two numbers of six digits.
  const __m128i groups = _mm_madd_epi16(_mm_packs_epi32(low, high), _mm_set1_epi16(1));
  const __m128i halves = _mm_madd_epi16(_mm_packs_epi32(groups, groups), _mm_setr_epi16(1000, 1, 1000, 1, 0, 0, 0, 0));
  const auto upper = static_cast<std::uint64_t>(_mm_cvtsi128_si32(halves));
  const auto lower = static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(halves, 4)));
  return upper * 1000000 + lower;
#else
  std::uint64_t size = 0;
  for (int column = 0; column < 14; ++column) {
    const auto digit = static_cast<std::uint64_t>(static_cast<unsigned char>(field[column] - '0'));
    size = digit < 10 ? size * 10 + digit : size;
  }
  return size;
#endif
}

}  // namespace diskcat::catalogue
