/*
 * Collects hits by SHA-256 and writes nothing until Finish, which prints the hashes found in more
 * than one place. Take copies what a hit shows into a Place, and WriteGroup builds hits from those
 * copies again so that AppendHit can format them.
 */
#include "find/content_duplicates.h"

#include "find/hit_format.h"
#include "text/shown_file_name.h"

namespace diskcat::find {

void ContentDuplicates::Take(const Hit& hit) {
  const index::IndexEntry* e = hit.contents;
  if (e == nullptr || e->is_directory || e->size == 0 || !e->sha256) return;
  with_catalogue_ = hit.with_catalogue;
  with_image_ = hit.with_image;
  // The map gives the hash's position in groups_, which keeps the order of first finds: hashes A,
  // B, A make groups 0 and 1, and the third hit joins group 0.
  auto [at, added] = group_of_hash_.try_emplace(*e->sha256, groups_.size());
  if (added) groups_.emplace_back();
  Place place{std::string(hit.catalogue), std::string(hit.volume), std::string(hit.path), std::string(hit.entry.name),
              std::string(hit.entry.extension), std::string(hit.entry.long_name), hit.entry, *e, {}};
  place.diskette.image_path = hit.diskette->image_path;
  place.diskette.member = hit.diskette->member;
  groups_[at->second].push_back(std::move(place));
}

void ContentDuplicates::WriteGroup(const std::vector<Place>& places, std::size_t number) {
  std::string& out = output_.text();
  if (format_ == HitFormat::kAligned) {
    if (number > 1) out += '\n';
    out += GroupedNumber(places.front().contents.size) + " bytes, SHA-256 " + *places.front().contents.sha256 + ", on " +
           std::to_string(places.size()) + " places:\n";
  }
  for (const Place& place : places) {
    Hit hit;
    hit.catalogue = place.catalogue;
    hit.volume = place.volume;
    hit.path = place.path;
    // The copied fields still hold views of text that may be gone, so the three names are pointed
    // at the Place's own strings before use.
    hit.entry = place.dates;
    hit.entry.name = place.name;
    hit.entry.extension = place.extension;
    hit.entry.long_name = place.long_name;
    hit.with_catalogue = with_catalogue_;
    hit.contents = &place.contents;
    hit.diskette = &place.diskette;
    hit.with_contents = true;
    hit.with_image = with_image_;
    if (format_ == HitFormat::kAligned) out += "  ";
    AppendHit(format_, hit, out, "group", std::to_string(number));
    output_.MaybeFlush();
  }
}

bool ContentDuplicates::Finish() {
  output_.text() += HitHeader(format_, "group", true);
  std::size_t written = 0;
  for (const std::vector<Place>& places : groups_) {
    // Only groups written are numbered, so single files leave no gaps.
    if (places.size() > 1) WriteGroup(places, ++written);
  }
  output_.Flush();
  return written > 0;
}

}  // namespace diskcat::find
