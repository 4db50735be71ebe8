#pragma once
// What the catalogues of a scan already hold: every name (of the master, the run file and the
// images taken so far in this scan), and a digest of every block, so that the same diskette met
// again is known without holding its listing. Each question is answered in constant time,
// however many blocks share a listing or a name, so that a scan of many blank diskettes or of
// many diskettes with one label takes no longer than one of as many different ones.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace diskcat::scan {

class CatalogueIndex {
 public:
  // What a block is known by besides its name and lines: the image of this scan it came from,
  // or none for a block of a catalogue file.
  static constexpr std::size_t kNoOrigin = static_cast<std::size_t>(-1);

  void AddName(std::string_view name);
  // A block, its lines after the bracketed name as a digest.
  void AddBlock(std::string_view name, const std::string& body_digest, std::size_t origin = kNoOrigin);

  bool HoldsName(std::string_view name) const { return names_.contains(std::string(name)); }
  // The same listing is already catalogued: a block with the same lines under this name, or
  // under a name that a rename made from it. Gives the origin of the first such block.
  std::optional<std::size_t> FindDuplicate(std::string_view name, const std::string& body_digest) const;
  bool HoldsDuplicate(std::string_view name, const std::string& body_digest) const {
    return FindDuplicate(name, body_digest).has_value();
  }
  // The first of NAME~2, NAME~3, ... (NAME shortened so that the whole has at most 11
  // characters) that no catalogue holds.
  std::string FreeName(std::string_view name);

 private:
  // A 128-bit digest of a block's digest and a name, so that a master of a million diskettes
  // costs a few dozen bytes a block.
  struct Key {
    std::uint64_t low = 0, high = 0;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const { return static_cast<std::size_t>(key.low); }
  };

  static Key KeyOf(const std::string& body_digest, std::string_view name, char kind);

  std::unordered_set<std::string> names_;
  // Blocks by digest and name; blocks under a rename's name also by digest, suffix length and
  // the base the rename kept, which is all a name must share with it.
  std::unordered_map<Key, std::size_t, KeyHash> blocks_, renamed_blocks_;
  // Per name, the number below which every rename is taken: names are never taken away.
  std::unordered_map<std::string, unsigned> first_untried_;
};

// Whether `stored` is a name FreeName could have made from `name`.
bool IsRenameOf(std::string_view stored, std::string_view name);

}  // namespace diskcat::scan
