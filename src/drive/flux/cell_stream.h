#pragma once
// The bit cells recovered from a track's flux, one bit each (1: a flux transition), first cell
// in the highest bit of the first word, and where each address mark starts.

#include <cstdint>
#include <vector>

namespace diskcat::drive::flux {

struct CellStream {
  std::vector<std::uint64_t> words;
  std::uint64_t count = 0;
  // The cell index of each address mark's first cell, in increasing order (MFM: just after its
  // three A1 sync bytes; FM: the mark byte with its clock, such as FEh with clock C7h).
  std::vector<std::uint64_t> marks;

  // Appends `zeros` cells without a transition, then one with.
  void AppendTransition(std::uint64_t zeros) {
    count += zeros + 1;
    const std::uint64_t at = count - 1;
    const std::size_t word = static_cast<std::size_t>(at / 64);
    if (word >= words.size()) words.resize(word + 1, 0);
    words[word] |= std::uint64_t{1} << (63 - at % 64);
  }
  // The 16 cells from `at` on as a number, the first cell highest; at + 16 <= count.
  unsigned Cells16(std::uint64_t at) const;
  // The byte 16 cells from `at` on carry: every second cell, the clock cells left out.
  std::uint8_t DataByte(std::uint64_t at) const;
};

}  // namespace diskcat::drive::flux
