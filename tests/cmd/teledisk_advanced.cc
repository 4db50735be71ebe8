#include "teledisk_advanced.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "drive/teledisk_code_tree.h"

namespace diskcat::cmd::testing {
namespace {

constexpr int kLookahead = drive::TelediskCodeTree::kLookahead;
constexpr int kThreshold = drive::TelediskCodeTree::kThreshold;

class BitWriter {
 public:
  void Put(int length, unsigned bits) {  // the top `length` bits of the 16 in `bits`
    for (int i = 0; i < length; ++i) {
      byte_ = static_cast<std::uint8_t>((byte_ << 1) | ((bits >> (15 - i)) & 1));
      if (++count_ == 8) Flush();
    }
  }
  std::string Finish() {
    if (count_ != 0) {
      byte_ = static_cast<std::uint8_t>(byte_ << (8 - count_));
      Flush();
    }
    return out_;
  }

 private:
  void Flush() {
    out_.push_back(static_cast<char>(byte_));
    byte_ = 0;
    count_ = 0;
  }
  std::string out_;
  std::uint8_t byte_ = 0;
  int count_ = 0;
};

// A match's distance: its top six bits by a fixed code (0 in 3 bits, 1-3 in 4, 4-11 in 5, 12-23
// in 6, 24-47 in 7, 48-63 in 8, assigned in order), then its low six bits as they are.
void PutDistance(BitWriter& out, unsigned distance) {
  struct Band {
    unsigned values;
    int bits;
  };
  unsigned top = distance >> 6, code = 0;
  for (const Band band : {Band{1, 3}, Band{3, 4}, Band{8, 5}, Band{12, 6}, Band{24, 7}, Band{16, 8}}) {
    if (top < band.values) {
      code += top << (8 - band.bits);
      out.Put(band.bits, (code >> (8 - band.bits)) << (16 - band.bits));
      break;
    }
    top -= band.values;
    code += band.values << (8 - band.bits);
  }
  out.Put(6, (distance & 0x3F) << 10);
}

// The longest earlier match of at least 3 bytes for `text` from `at`, within the window: found
// through chains of positions that share their first three bytes.
class MatchFinder {
 public:
  explicit MatchFinder(const std::string& text) : text_(text), previous_(text.size(), kNone) {}
  void Insert(std::size_t at) {
    if (text_.size() - at < 3) return;
    std::size_t& head = heads_[Key(at)];
    previous_[at] = head;
    head = at;
  }
  std::pair<std::size_t, std::size_t> Longest(std::size_t at) const {  // (from, length)
    std::size_t best_from = 0, best_length = 0;
    if (text_.size() - at < 3) return {0, 0};
    const auto found = heads_.find(Key(at));
    std::size_t from = found == heads_.end() ? kNone : found->second;
    for (int tries = 0; from != kNone && at - from < kWindowReach && tries < 64; ++tries, from = previous_[from]) {
      std::size_t length = 0;
      while (length < kLookahead && at + length < text_.size() && text_[from + length] == text_[at + length]) ++length;
      if (length > best_length) {
        best_from = from;
        best_length = length;
      }
    }
    return {best_from, best_length};
  }

 private:
  static constexpr std::size_t kNone = SIZE_MAX;
  static constexpr std::size_t kWindowReach = 4096 - kLookahead;
  std::uint32_t Key(std::size_t at) const {
    return static_cast<std::uint8_t>(text_[at]) | (static_cast<std::uint8_t>(text_[at + 1]) << 8) |
           (static_cast<std::uint8_t>(text_[at + 2]) << 16);
  }
  const std::string& text_;
  std::vector<std::size_t> previous_;
  std::unordered_map<std::uint32_t, std::size_t> heads_;
};

std::uint16_t HeaderCrc(const std::string& bytes, std::size_t length) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[i]) << 8);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0xA097) : static_cast<std::uint16_t>(crc << 1);
  }
  return crc;
}

}  // namespace

std::string AdvancedTeledisk(const std::string& normal, bool with_matches) {
  EXPECT_GE(normal.size(), 12u);
  EXPECT_EQ(normal.substr(0, 2), "TD");
  // The CRC is checked on the input first, so that a wrong polynomial cannot pass unseen.
  EXPECT_EQ(HeaderCrc(normal, 10), static_cast<std::uint8_t>(normal[10]) | (static_cast<std::uint8_t>(normal[11]) << 8));
  std::string header = normal.substr(0, 12);
  header[0] = 't';
  header[1] = 'd';
  const std::uint16_t crc = HeaderCrc(header, 10);
  header[10] = static_cast<char>(crc & 0xFF);
  header[11] = static_cast<char>(crc >> 8);
  drive::TelediskCodeTree code;
  BitWriter out;
  auto put_symbol = [&](int symbol) {
    int length = 0;
    unsigned bits = 0;
    code.Code(symbol, length, bits);
    // A code longer than 16 bits is written in two parts, as it was built.
    EXPECT_LE(length, 16);
    out.Put(length, bits);
    code.Update(symbol);
  };
  const std::string body = normal.substr(12);
  MatchFinder matches(body);
  for (std::size_t at = 0; at < body.size();) {
    const auto [from, length] = with_matches ? matches.Longest(at) : std::pair<std::size_t, std::size_t>{0, 0};
    const std::size_t taken = length > kThreshold ? length : 1;
    if (taken == 1) {
      put_symbol(static_cast<std::uint8_t>(body[at]));
    } else {
      put_symbol(static_cast<int>(255 - kThreshold + taken));
      PutDistance(out, static_cast<unsigned>(at - from - 1));
    }
    for (std::size_t i = 0; i < taken; ++i) matches.Insert(at + i);
    at += taken;
  }
  return header + out.Finish();
}

}  // namespace diskcat::cmd::testing
