#include "drive/teledisk_inflate.h"

#include <array>
#include <optional>

#include "drive/teledisk_code_tree.h"

namespace diskcat::drive {
namespace {

constexpr int kWindow = 4096;
constexpr int kLookahead = TelediskCodeTree::kLookahead;
constexpr int kThreshold = TelediskCodeTree::kThreshold;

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

// Takes the next symbol's code off the input, walking the tree from its root; the tree then
// counts the symbol, as the coder's did.
std::optional<int> DecodeSymbol(TelediskCodeTree& tree, BitReader& in) {
  int node = tree.Son(TelediskCodeTree::kRoot);
  while (node < TelediskCodeTree::kTable) {
    const std::optional<unsigned> bit = in.Bit();
    if (!bit) return std::nullopt;
    node = tree.Son(node + static_cast<int>(*bit));
  }
  const int symbol = node - TelediskCodeTree::kTable;
  tree.Update(symbol);
  return symbol;
}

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
  TelediskCodeTree tree;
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
    const std::optional<int> symbol = DecodeSymbol(tree, in);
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
