/*
 * Finds files that occur on more than one diskette. One pass over the collection puts every file
 * in a group by its key and marks a group once it reaches a second diskette; a last pass keeps the
 * marked groups. The places are indexes into the collection, so they hold only as long as its
 * diskettes and entries keep their order.
 */
#include "report/report_duplicates.h"

#include <string>
#include <unordered_map>

namespace diskcat::report {
namespace {

// The name, a zero byte and six 64-bit numbers: README.TXT gives 10 + 1 + 48 = 59 bytes. The
// numbers' part has a fixed length, so two keys are equal only when every part is. The numbers are
// in the machine's own byte order, so the key is fit for use in memory, not for storing.
std::string KeyOf(const ReportEntry& entry) {
  std::string key = entry.name;
  key += '\0';
  const std::uint64_t numbers[] = {entry.size,
                                   static_cast<std::uint64_t>(entry.year),
                                   static_cast<std::uint64_t>(entry.month),
                                   static_cast<std::uint64_t>(entry.day),
                                   static_cast<std::uint64_t>(entry.hour),
                                   static_cast<std::uint64_t>(entry.minute)};
  key.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
  return key;
}

}  // namespace

std::vector<std::vector<DuplicatePlace>> DuplicateGroupsOf(const ReportCollection& collection) {
  // Which diskette each one is, by its name: the first diskette of that name stands for all.
  std::unordered_map<std::string, std::uint32_t> diskette_of_name;
  std::unordered_map<std::string, std::size_t> group_of_key;
  std::vector<std::vector<DuplicatePlace>> groups;
  std::vector<bool> on_several;
  for (std::uint32_t d = 0; d < collection.diskettes.size(); ++d) {
    const ReportDiskette& diskette = collection.diskettes[d];
    // With A, unnamed, unnamed, A the identities are 0, 1, 2, 0. An unnamed diskette's own index
    // cannot clash with a named one's, which is the index of a diskette with a name.
    const std::uint32_t identity =
        diskette.volume.empty() ? d : diskette_of_name.try_emplace(diskette.volume, d).first->second;
    for (std::uint32_t e = 0; e < diskette.entries.size(); ++e) {
      const ReportEntry& entry = diskette.entries[e];
      if (entry.is_directory) continue;  // a directory's date says nothing about its contents
      // The map holds positions in the group list, not the groups, so the result's order does not
      // depend on hashing.
      auto [at, added] = group_of_key.try_emplace(KeyOf(entry), groups.size());
      if (added) {
        groups.emplace_back();
        on_several.push_back(false);
      }
      std::vector<DuplicatePlace>& group = groups[at->second];
      // Comparing with the group's first file is enough: if any two files are on different
      // diskettes, at least one of them differs from the first.
      if (!group.empty()) {
        const std::string& first_volume = collection.diskettes[group.front().diskette].volume;
        // The lookup cannot fail, since that diskette's name was entered when its files were
        // visited.
        const std::uint32_t first = first_volume.empty() ? group.front().diskette : diskette_of_name.at(first_volume);
        if (first != identity) on_several[at->second] = true;
      }
      group.push_back({d, e});
    }
  }
  std::vector<std::vector<DuplicatePlace>> kept;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // A kept group holds all its places, also several on one diskette: a file twice on A and once
    // on B gives three.
    if (on_several[g]) kept.push_back(std::move(groups[g]));
  }
  return kept;
}

}  // namespace diskcat::report
