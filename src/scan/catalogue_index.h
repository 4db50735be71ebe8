#pragma once
// What the catalogues of a scan already hold: every name (of the master, the run file and the
// images taken so far in this scan), and a digest of every block of the run file and of this
// scan, so that the same diskette met again is known without holding its listing.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace diskcat::scan {

// A 128-bit digest of a block's lines, fed piece by piece.
class BodyDigest {
 public:
  void Add(std::string_view bytes);
  std::string Value() const;

 private:
  std::array<std::uint64_t, 2> state_{0xcbf29ce484222325ull, 0x84222325cbf29ce4ull};
};

class CatalogueIndex {
 public:
  void AddName(std::string_view name);
  // A block of the run file or of this scan, its lines after the bracketed name as a digest.
  void AddBlock(std::string_view name, const std::string& body_digest);

  bool HoldsName(std::string_view name) const { return names_.contains(std::string(name)); }
  // The same listing is already catalogued: a block with the same lines under this name, or
  // under a name that a rename made from it.
  bool HoldsDuplicate(std::string_view name, const std::string& body_digest) const;
  // The first of NAME~2, NAME~3, ... (NAME shortened so that the whole has at most 11
  // characters) that no catalogue holds.
  std::string FreeName(std::string_view name) const;

 private:
  std::unordered_set<std::string> names_;
  std::unordered_map<std::string, std::vector<std::string>> names_by_body_;
};

// Whether `stored` is a name FreeName could have made from `name`.
bool IsRenameOf(std::string_view stored, std::string_view name);

}  // namespace diskcat::scan
