#pragma once
// --duplicates=content: files of an index with the same bytes (the same SHA-256), whatever their
// names and dates, written in groups at the end, each group where its first file was found.
// Empty files are left out: they are all alike. Memory grows with the files found.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "find/find_options.h"
#include "find/hit_sink.h"

namespace diskcat::find {

class ContentDuplicates : public HitSink {
 public:
  ContentDuplicates(HitFormat format, Output& output) : format_(format), output_(output) {}
  void StartDiskette(std::string_view) override {}
  void Take(const Hit& hit) override;
  bool Finish() override;

 private:
  // What a hit shows, kept after its index has moved on.
  struct Place {
    std::string catalogue, volume, path, name, extension, long_name;
    catalogue::EntryFields dates;  // size, date and time; its views are not used
    index::IndexEntry contents;
    index::IndexDiskette diskette;  // the image's path and member only
  };

  void WriteGroup(const std::vector<Place>& places, std::size_t number);

  HitFormat format_;
  Output& output_;
  bool with_catalogue_ = false, with_image_ = false;
  std::unordered_map<std::string, std::size_t> group_of_hash_;
  std::vector<std::vector<Place>> groups_;
};

}  // namespace diskcat::find
