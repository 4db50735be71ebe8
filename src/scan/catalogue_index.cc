#include "scan/catalogue_index.h"

#include <algorithm>

#include "scan/body_digest.h"

namespace diskcat::scan {
namespace {

constexpr std::size_t kLongestName = 11;

std::string RenameSuffix(unsigned number) { return "~" + std::to_string(number); }

std::string_view RenameBase(std::string_view name, std::size_t suffix_length) {
  return name.substr(0, suffix_length < kLongestName ? kLongestName - suffix_length : 0);
}

// A suffix this long or longer leaves no room for a base: every such length keeps the same one.
std::size_t SuffixClass(std::size_t suffix_length) { return std::min(suffix_length, kLongestName); }

struct RenameForm {
  std::string_view base;
  std::size_t suffix_length;
};

// `stored` split as BASE~N with N a number FreeName gives (2 or more, no leading zero).
std::optional<RenameForm> RenameFormOf(std::string_view stored) {
  const std::size_t tilde = stored.rfind('~');
  if (tilde == std::string_view::npos || tilde + 1 >= stored.size()) return std::nullopt;
  const std::string_view digits = stored.substr(tilde + 1);
  if (digits[0] == '0' || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  if (digits == "1") return std::nullopt;
  return RenameForm{stored.substr(0, tilde), stored.size() - tilde};
}

}  // namespace

// The digest of a block's digest with a name (and, for a rename, the class of its suffix): the
// name's length goes first, so that no two pairs feed the same bytes.
CatalogueIndex::Key CatalogueIndex::KeyOf(const std::string& body_digest, std::string_view name, char kind) {
  std::string keyed = body_digest;
  keyed += kind;
  keyed += static_cast<char>(std::min<std::size_t>(name.size(), 255));
  keyed.append(name);
  const std::string value = BodyDigestOf(keyed);
  Key key;
  for (int i = 0; i < 8; ++i) {
    key.low |= std::uint64_t{static_cast<std::uint8_t>(value[i])} << (8 * i);
    key.high |= std::uint64_t{static_cast<std::uint8_t>(value[8 + i])} << (8 * i);
  }
  return key;
}

void CatalogueIndex::AddName(std::string_view name) { names_.emplace(name); }

void CatalogueIndex::AddBlock(std::string_view name, const std::string& body_digest, std::size_t origin) {
  AddName(name);
  blocks_.try_emplace(KeyOf(body_digest, name, 0), origin);
  if (const std::optional<RenameForm> form = RenameFormOf(name)) {
    renamed_blocks_.try_emplace(KeyOf(body_digest, form->base, static_cast<char>(SuffixClass(form->suffix_length))), origin);
  }
}

std::optional<std::size_t> CatalogueIndex::FindDuplicate(std::string_view name, const std::string& body_digest) const {
  if (const auto found = blocks_.find(KeyOf(body_digest, name, 0)); found != blocks_.end()) return found->second;
  if (renamed_blocks_.empty()) return std::nullopt;
  // A rename of `name` with a suffix of each length keeps a base of `name` of its own length.
  for (std::size_t suffix_length = 2; suffix_length <= kLongestName; ++suffix_length) {
    const auto found =
        renamed_blocks_.find(KeyOf(body_digest, RenameBase(name, suffix_length), static_cast<char>(SuffixClass(suffix_length))));
    if (found != renamed_blocks_.end()) return found->second;
  }
  return std::nullopt;
}

std::string CatalogueIndex::FreeName(std::string_view name) {
  unsigned& number = first_untried_.try_emplace(std::string(name), 2).first->second;
  for (;; ++number) {
    const std::string suffix = RenameSuffix(number);
    std::string candidate = std::string(RenameBase(name, suffix.size())) + suffix;
    if (!HoldsName(candidate)) return candidate;
  }
}

bool IsRenameOf(std::string_view stored, std::string_view name) {
  const std::optional<RenameForm> form = RenameFormOf(stored);
  return form && form->base == RenameBase(name, form->suffix_length);
}

}  // namespace diskcat::scan
