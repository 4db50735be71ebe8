#pragma once
// The types already told, by the SHA-256 of the whole file: a collection holds the same files on
// many diskettes, and libmagic takes a millisecond or more for each. Bounded: when full, it starts
// afresh. One a thread.

#include <optional>
#include <string>
#include <unordered_map>

namespace diskcat::index {

class TypeCache {
 public:
  static constexpr std::size_t kMostEntries = 1 << 16;
  const std::optional<std::string>* Find(const std::string& sha256) const;
  void Keep(const std::string& sha256, const std::optional<std::string>& type);

 private:
  std::unordered_map<std::string, std::optional<std::string>> types_;
};

}  // namespace diskcat::index
