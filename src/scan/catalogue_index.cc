#include "scan/catalogue_index.h"

#include <algorithm>

namespace diskcat::scan {
namespace {

constexpr std::size_t kLongestName = 11;

std::string RenameSuffix(unsigned number) { return "~" + std::to_string(number); }

std::string_view RenameBase(std::string_view name, std::size_t suffix_length) {
  return name.substr(0, suffix_length < kLongestName ? kLongestName - suffix_length : 0);
}

}  // namespace

void BodyDigest::Add(std::string_view bytes) {
  // Two FNV-1a streams of different primes and seeds: a collision needs both to collide.
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    state_[0] = (state_[0] ^ byte) * 0x100000001b3ull;
    state_[1] = (state_[1] ^ byte) * 0x1000193ull * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
  }
}

std::string BodyDigest::Value() const {
  std::string value(16, '\0');
  for (int i = 0; i < 16; ++i) value[i] = static_cast<char>(state_[i / 8] >> (8 * (i % 8)));
  return value;
}

void CatalogueIndex::AddName(std::string_view name) { names_.emplace(name); }

void CatalogueIndex::AddBlock(std::string_view name, const std::string& body_digest) {
  AddName(name);
  names_by_body_[body_digest].emplace_back(name);
}

bool CatalogueIndex::HoldsDuplicate(std::string_view name, const std::string& body_digest) const {
  const auto found = names_by_body_.find(body_digest);
  if (found == names_by_body_.end()) return false;
  return std::any_of(found->second.begin(), found->second.end(),
                     [&](const std::string& stored) { return stored == name || IsRenameOf(stored, name); });
}

std::string CatalogueIndex::FreeName(std::string_view name) const {
  for (unsigned number = 2;; ++number) {
    const std::string suffix = RenameSuffix(number);
    std::string candidate = std::string(RenameBase(name, suffix.size())) + suffix;
    if (!HoldsName(candidate)) return candidate;
  }
}

bool IsRenameOf(std::string_view stored, std::string_view name) {
  const std::size_t tilde = stored.rfind('~');
  if (tilde == std::string_view::npos || tilde + 1 >= stored.size()) return false;
  const std::string_view digits = stored.substr(tilde + 1);
  if (digits[0] == '0' || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  if (digits == "1") return false;
  return stored.substr(0, tilde) == RenameBase(name, stored.size() - tilde);
}

}  // namespace diskcat::scan
