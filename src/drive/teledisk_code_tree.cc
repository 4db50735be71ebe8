/*
 * Keeps an adaptive prefix code in three arrays that must agree: frequencies, child links and
 * parent links. Code climbs from a leaf to the root to read a code; Update climbs the same way,
 * raising counts and swapping nodes, and first calls Rebuild when the root's count has reached the
 * limit.
 */
#include "drive/teledisk_code_tree.h"

#include <cstring>

namespace diskcat::drive {
namespace {

constexpr unsigned kMaxFrequency = 0x8000;

}  // namespace

TelediskCodeTree::TelediskCodeTree() {
  for (int i = 0; i < kSymbols; ++i) {
    frequency_[i] = 1;
    son_[i] = i + kTable;
    parent_[i + kTable] = i;
  }
  for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
    frequency_[j] = frequency_[i] + frequency_[i + 1];
    son_[j] = i;
    parent_[i] = parent_[i + 1] = j;
  }
  frequency_[kTable] = 0xFFFF;  // a guard the update's search stops at
  parent_[kRoot] = 0;
}

void TelediskCodeTree::Code(int symbol, int& length, unsigned& bits) const {
  length = 0;
  bits = 0;
  int node = parent_[symbol + kTable];
  do {
    bits >>= 1;
    // Sibling pairs start at even nodes, so an odd node is the second child and adds a 1. Later
    // shifts push it down, leaving the root's branch on top.
    if (node & 1) bits |= 0x8000;
    ++length;
  } while ((node = parent_[node]) != kRoot);
}

void TelediskCodeTree::Update(int symbol) {
  if (frequency_[kRoot] == kMaxFrequency) Rebuild();
  int c = parent_[symbol + kTable];
  do {
    const unsigned k = ++frequency_[c];
    int l = c + 1;
    if (k > frequency_[l]) {
      while (k > frequency_[++l]) {
      }
      // The search overshoots by one. Of 3 3 3 5, the first raised to 4 stops at the 5 and swaps
      // with the third.
      --l;
      frequency_[c] = frequency_[l];
      frequency_[l] = k;
      const int i = son_[c];
      parent_[i] = l;
      if (i < kTable) parent_[i + 1] = l;
      const int j = son_[l];
      son_[l] = i;
      parent_[j] = c;
      if (j < kTable) parent_[j + 1] = c;
      son_[c] = j;
      c = l;
    }
  } while ((c = parent_[c]) != 0);
}

void TelediskCodeTree::Rebuild() {
  int j = 0;
  for (int i = 0; i < kTable; ++i) {
    if (son_[i] >= kTable) {
      // Rounds up so that a count of 1 stays 1 and never drops to 0.
      frequency_[j] = (frequency_[i] + 1) / 2;
      son_[j] = son_[i];
      ++j;
    }
  }
  for (int i = 0, n = kSymbols; n < kTable; i += 2, ++n) {
    const unsigned f = frequency_[i] + frequency_[i + 1];
    // The sum is at least frequency_[i + 1], so the search stops there at the latest and the
    // parent lands above both children.
    int k = n - 1;
    while (f < frequency_[k]) --k;
    ++k;
    std::memmove(&frequency_[k + 1], &frequency_[k], (n - k) * sizeof frequency_[0]);
    frequency_[k] = f;
    std::memmove(&son_[k + 1], &son_[k], (n - k) * sizeof son_[0]);
    son_[k] = i;
  }
  for (int i = 0; i < kTable; ++i) {
    const int k = son_[i];
    parent_[k] = i;
    if (k < kTable) parent_[k + 1] = i;
  }
}

}  // namespace diskcat::drive
