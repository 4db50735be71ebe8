#include "drive/teledisk_inflate.h"

#include <array>
#include <cstring>
#include <optional>

namespace diskcat::drive {
namespace {

constexpr int kWindow = 4096;
constexpr int kLookahead = 60;
constexpr int kThreshold = 2;
constexpr int kSymbols = 256 - kThreshold + kLookahead;  // literals, then match lengths 3..60
constexpr int kTable = 2 * kSymbols - 1;                 // nodes of the code tree
constexpr int kRoot = kTable - 1;
constexpr unsigned kMaxFrequency = 0x8000;

// Bits from the top of each byte; nothing once the input is used up.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> in) : in_(in) {}
  std::optional<unsigned> Bit() {
    if (at_ == in_.size()) return std::nullopt;
    const unsigned bit = (in_[at_] >> (7 - used_)) & 1u;
    if (++used_ == 8) {
      used_ = 0;
      ++at_;
    }
    return bit;
  }
  std::optional<unsigned> Bits(int count) {
    unsigned value = 0;
    for (int i = 0; i < count; ++i) {
      const std::optional<unsigned> bit = Bit();
      if (!bit) return std::nullopt;
      value = (value << 1) | *bit;
    }
    return value;
  }

 private:
  std::span<const std::uint8_t> in_;
  std::size_t at_ = 0;
  int used_ = 0;
};

// The adaptive tree. Node i's children are son_[i] and son_[i] + 1; a son of kTable or more is
// the leaf of symbol son_ - kTable. Frequencies stay sorted, which the update keeps by swapping a
// node that outgrows its right-hand neighbours with the last of them.
class AdaptiveTree {
 public:
  AdaptiveTree() {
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

  std::optional<int> Decode(BitReader& in) {
    int node = son_[kRoot];
    while (node < kTable) {
      const std::optional<unsigned> bit = in.Bit();
      if (!bit) return std::nullopt;
      node = son_[node + static_cast<int>(*bit)];
    }
    const int symbol = node - kTable;
    Update(symbol);
    return symbol;
  }

 private:
  void Update(int symbol) {
    if (frequency_[kRoot] == kMaxFrequency) Rebuild();
    int c = parent_[symbol + kTable];
    do {
      const unsigned k = ++frequency_[c];
      int l = c + 1;
      if (k > frequency_[l]) {
        while (k > frequency_[++l]) {
        }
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

  // Halves every leaf's frequency and builds the inner nodes anew, in sorted order.
  void Rebuild() {
    int j = 0;
    for (int i = 0; i < kTable; ++i) {
      if (son_[i] >= kTable) {
        frequency_[j] = (frequency_[i] + 1) / 2;
        son_[j] = son_[i];
        ++j;
      }
    }
    for (int i = 0, n = kSymbols; n < kTable; i += 2, ++n) {
      const unsigned f = frequency_[i] + frequency_[i + 1];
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

  std::array<unsigned, kTable + 1> frequency_{};
  std::array<int, kTable + kSymbols> parent_{};
  std::array<int, kTable> son_{};
};

// The fixed code of a distance's top six bits: value 0 takes 3 bits, 1-3 take 4, 4-11 take 5,
// 12-23 take 6, 24-47 take 7 and 48-63 take 8, assigned in order. Indexed by the next 8 bits of
// input, the table gives the value and its code's length.
struct DistanceTable {
  std::array<std::uint8_t, 256> value{};
  std::array<std::uint8_t, 256> length{};
  DistanceTable() {
    struct Band {
      int values, bits;
    };
    int next_value = 0, index = 0;
    for (const Band band : {Band{1, 3}, Band{3, 4}, Band{8, 5}, Band{12, 6}, Band{24, 7}, Band{16, 8}}) {
      for (int v = 0; v < band.values; ++v, ++next_value) {
        for (int i = 0; i < 1 << (8 - band.bits); ++i, ++index) {
          value[index] = static_cast<std::uint8_t>(next_value);
          length[index] = static_cast<std::uint8_t>(band.bits);
        }
      }
    }
  }
};

std::optional<unsigned> DecodeDistance(BitReader& in) {
  static const DistanceTable table;
  const std::optional<unsigned> first = in.Bits(8);
  if (!first) return std::nullopt;
  // The first 8 bits hold the top code and the start of the low six bits; the rest follow.
  const int more = table.length[*first] - 2;
  const std::optional<unsigned> rest = in.Bits(more);
  if (!rest) return std::nullopt;
  const unsigned low = ((*first << more) | *rest) & 0x3F;
  return (unsigned{table.value[*first]} << 6) | low;
}

}  // namespace

std::vector<std::uint8_t> InflateTeledisk(std::span<const std::uint8_t> packed, std::size_t limit) {
  BitReader in(packed);
  AdaptiveTree tree;
  std::array<std::uint8_t, kWindow> window;
  window.fill(' ');
  unsigned r = kWindow - kLookahead;
  std::vector<std::uint8_t> out;
  auto put = [&](std::uint8_t byte) {
    out.push_back(byte);
    window[r] = byte;
    r = (r + 1) & (kWindow - 1);
  };
  while (out.size() < limit) {
    const std::optional<int> symbol = tree.Decode(in);
    if (!symbol) break;
    if (*symbol < 256) {
      put(static_cast<std::uint8_t>(*symbol));
      continue;
    }
    const std::optional<unsigned> distance = DecodeDistance(in);
    if (!distance) break;
    const unsigned from = (r - *distance - 1) & (kWindow - 1);
    const int length = *symbol - 255 + kThreshold;
    for (int k = 0; k < length && out.size() < limit; ++k) put(window[(from + k) & (kWindow - 1)]);
  }
  return out;
}

}  // namespace diskcat::drive
