/*
 * Moves one cursor, `at_`, forward over borrowed bytes; the spans handed out are views into them,
 * valid only as long as they are.
 */
#include "drive/byte_reader.h"

#include <algorithm>

namespace diskcat::drive {

std::optional<std::span<const std::uint8_t>> ByteReader::Take(std::size_t count) {
  // Subtracting cannot wrap while `at_` is within the bytes; `at_ + count` could for a huge
  // `count`.
  if (bytes_.size() - at_ < count) return std::nullopt;
  const std::span<const std::uint8_t> taken = bytes_.subspan(at_, count);
  at_ += count;
  return taken;
}

std::span<const std::uint8_t> ByteReader::TakeRest() {
  const std::span<const std::uint8_t> rest = bytes_.subspan(at_);
  at_ = bytes_.size();
  return rest;
}

std::optional<unsigned> ByteReader::TakeU16() {
  const auto bytes = Take(2);
  if (!bytes) return std::nullopt;
  return U16At(*bytes, 0);
}

bool ByteReader::SkipPast(std::uint8_t byte) {
  const auto rest = bytes_.subspan(at_);
  const auto found = std::find(rest.begin(), rest.end(), byte);
  if (found == rest.end()) return false;
  // A match at index 3 of the rest moves the cursor by 4.
  at_ += static_cast<std::size_t>(found - rest.begin()) + 1;
  return true;
}

}  // namespace diskcat::drive
