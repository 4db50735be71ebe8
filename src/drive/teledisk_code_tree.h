#pragma once
// The adaptive Huffman tree of Teledisk's advanced compression. Its coder and its decoder change
// the tree alike after every symbol, so the one tree serves the decoder and the tests' coder.
// Node i's children are Son(i) and Son(i) + 1; a son of kTable or more is the leaf of symbol
// Son - kTable. Frequencies stay sorted, which the update keeps by swapping a node that outgrows
// its right-hand neighbours with the last of them.

#include <array>

namespace diskcat::drive {

class TelediskCodeTree {
 public:
  static constexpr int kLookahead = 60;  // the longest match
  static constexpr int kThreshold = 2;   // a match is longer than this
  static constexpr int kSymbols = 256 - kThreshold + kLookahead;  // literals, then match lengths 3..60
  static constexpr int kTable = 2 * kSymbols - 1;                 // nodes of the tree
  static constexpr int kRoot = kTable - 1;

  TelediskCodeTree();

  int Son(int node) const { return son_[node]; }
  // The code of `symbol`, root first: its length, and its bits from the top of `bits` (the
  // first 16 of them; a longer code has only its last 16 there).
  void Code(int symbol, int& length, unsigned& bits) const;
  // Counts one more use of `symbol`: the next symbol is coded by the tree as it is then.
  void Update(int symbol);

 private:
  // Halves every leaf's frequency and builds the inner nodes anew, in sorted order.
  void Rebuild();

  std::array<unsigned, kTable + 1> frequency_{};
  std::array<int, kTable + kSymbols> parent_{};
  std::array<int, kTable> son_{};
};

}  // namespace diskcat::drive
