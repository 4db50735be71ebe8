/*
 * Keeps types in a hash map; a null from Find means the hash is not kept, and a Keep that clears
 * the map invalidates earlier pointers.
 */
#include "index/type_cache.h"

namespace diskcat::index {

const std::optional<std::string>* TypeCache::Find(const std::string& sha256) const {
  const auto found = types_.find(sha256);
  return found == types_.end() ? nullptr : &found->second;
}

void TypeCache::Keep(const std::string& sha256, const std::optional<std::string>& type) {
  if (types_.size() >= kMostEntries) types_.clear();
  types_.emplace(sha256, type);
}

}  // namespace diskcat::index
