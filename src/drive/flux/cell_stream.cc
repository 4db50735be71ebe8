/*
 * Takes cells back out of the packed words, from any cell on.
 */
#include "drive/flux/cell_stream.h"

namespace diskcat::drive::flux {

unsigned CellStream::Cells16(std::uint64_t at) const {
  const std::size_t word = static_cast<std::size_t>(at / 64);
  const unsigned shift = static_cast<unsigned>(at % 64);
  std::uint64_t window = words[word] << shift;
  // At shift 56 each word gives 8 cells; up to 48 the first word has all 16.
  if (shift > 48 && word + 1 < words.size()) window |= words[word + 1] >> (64 - shift);
  return static_cast<unsigned>(window >> 48);
}

std::uint8_t CellStream::DataByte(std::uint64_t at) const {
  const unsigned cells = Cells16(at);
  unsigned byte = 0;
  // Data cells are the even bits: 4489h gives A1h.
  for (int bit = 7; bit >= 0; --bit) byte = (byte << 1) | ((cells >> (2 * bit)) & 1);
  return static_cast<std::uint8_t>(byte);
}

}  // namespace diskcat::drive::flux
