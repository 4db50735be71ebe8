#pragma once
// Reads an image's records front to back. Running out of bytes is the image's cut, not damage: a
// take past the end answers nothing, and the decoder keeps what it read before it.

#include <cstdint>
#include <optional>
#include <span>

namespace diskcat::drive {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes, std::size_t at = 0) : bytes_(bytes), at_(at) {}
  bool AtEnd() const { return at_ == bytes_.size(); }
  // How many bytes have been taken.
  std::size_t position() const { return at_; }
  // The next `count` bytes, taken; empty (and nothing taken) when fewer are left.
  std::optional<std::span<const std::uint8_t>> Take(std::size_t count);
  // Everything left, taken.
  std::span<const std::uint8_t> TakeRest();
  // The next little-endian 16-bit value, taken; empty when fewer than two bytes are left.
  std::optional<unsigned> TakeU16();
  // Takes everything up to and including the next `byte`; false (nothing taken) when none is left.
  bool SkipPast(std::uint8_t byte);
  // Where `piece`, taken from this reader, starts in its bytes.
  std::size_t OffsetOf(std::span<const std::uint8_t> piece) const {
    return static_cast<std::size_t>(piece.data() - bytes_.data());
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_;
};

// The little-endian 16-bit value at `at` of `bytes`, which holds it.
inline unsigned U16At(std::span<const std::uint8_t> bytes, std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); }

}  // namespace diskcat::drive
