/*
 * Gathers hits into groups by key and writes those found on several diskettes. StartDiskette has
 * to come before the Take calls for its entries, since Take files each place under the current
 * diskette_. Volume names, paths and catalogues are kept as numbers that index their vectors, and
 * WriteGroup turns the numbers back into a Hit. Nothing is written before Finish.
 */
#include "find/duplicate_groups.h"

#include <cstring>

#include "find/duplicate_key.h"
#include "find/hit_format.h"
#include "text/code_page_437.h"

namespace diskcat::find {
namespace {

std::string KeyOf(const catalogue::EntryFields& entry) {
  std::string key;
  AppendDuplicateKey(entry, key);
  return key;
}

}  // namespace

std::uint32_t DuplicateGroups::Intern(std::vector<std::string>& names,
                                      std::unordered_map<std::string, std::uint32_t>& ids, std::string_view name) {
  // The next free index becomes the new id, so ids and positions in `names` agree.
  auto [at, added] = ids.try_emplace(std::string(name), static_cast<std::uint32_t>(names.size()));
  if (added) names.emplace_back(name);
  return at->second;
}

void DuplicateGroups::StartDiskette(std::string_view volume) {
  if (volume.empty()) {
    // A nameless diskette gets a number but no entry in diskette_ids_, so the next nameless one
    // cannot share it.
    diskette_ = static_cast<std::uint32_t>(diskette_names_.size());
    diskette_names_.emplace_back();
    return;
  }
  diskette_ = Intern(diskette_names_, diskette_ids_, volume);
}

void DuplicateGroups::Take(const Hit& hit) {
  if (hit.entry.is_directory) return;  // a directory's date says nothing about its contents
  with_catalogue_ = hit.with_catalogue;
  auto [at, added] = group_of_key_.try_emplace(KeyOf(hit.entry), groups_.size());
  if (added) {
    Group group;
    group.name = hit.entry.name;
    group.extension = hit.entry.extension;
    group.entry = hit.entry;
    groups_.push_back(std::move(group));
  }
  Group& group = groups_[at->second];
  // Comparing with the first place is enough: a group spans two diskettes as soon as one place
  // differs from it.
  if (!group.places.empty() && group.places.front().diskette != diskette_) group.on_several = true;
  group.places.push_back({Intern(catalogues_, catalogue_ids_, hit.catalogue), diskette_,
                          Intern(paths_, path_ids_, hit.path), std::string(hit.entry.long_name)});
}

void DuplicateGroups::WriteGroup(const Group& group, std::size_t number) {
  std::string& out = output_.text();
  Hit hit;
  hit.with_catalogue = with_catalogue_;
  hit.entry = group.entry;
  // Points the views at the group's own strings, as those copied with the entry may no longer be
  // valid.
  hit.entry.name = group.name;
  hit.entry.extension = group.extension;
  if (format_ == HitFormat::kAligned) {
    if (number > 1) out += '\n';
    text::AppendCp437ToUtf8(ShownName(hit, false), out);
    out += " on " + std::to_string(group.places.size()) + " places:\n";
  }
  for (const Place& place : group.places) {
    hit.catalogue = catalogues_[place.catalogue];
    hit.volume = diskette_names_[place.diskette];
    hit.path = paths_[place.path];
    hit.entry.long_name = place.long_name;
    if (format_ == HitFormat::kAligned) out += "  ";
    AppendHit(format_, hit, out, "group", std::to_string(number));
    output_.MaybeFlush();
  }
}

bool DuplicateGroups::Finish() {
  output_.text() += HitHeader(format_, "group");
  std::size_t written = 0;
  for (const Group& group : groups_) {
    // Only written groups are counted, so the numbers run from 1 without gaps.
    if (group.on_several) WriteGroup(group, ++written);
  }
  output_.Flush();
  return written > 0;
}

}  // namespace diskcat::find
