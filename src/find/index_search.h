#pragma once
// One search over a collection index, with the hits a search of the same collection's catalogue
// gives (names, places and --volume/--under as there, in catalogue order), each with its contents,
// kept or left out by the content filter.

#include <cstdio>
#include <optional>
#include <string>

#include "find/content_filter.h"
#include "find/dos_wildcard.h"
#include "find/find_options.h"
#include "find/hit_sink.h"
#include "find/path_filter.h"
#include "index/index_reader.h"

namespace diskcat::find {

class IndexSearch {
 public:
  // `with_contents`: the hits' CSV carries the columns of contents.
  IndexSearch(const FindOptions& options, const ContentFilter& filter, HitSink& sink, bool with_contents);

  // Searches one index, shown as `shown`. False when it could not be read to its end (reported).
  bool Search(index::IndexReader& reader, const std::string& shown, std::FILE* errors);

 private:
  IndexSearch(const FindOptions& options, const SplitPattern& pattern, const ContentFilter& filter, HitSink& sink,
              bool with_contents);
  void SearchDiskette(index::IndexReader& reader, const index::IndexDiskette& diskette);
  void TakeEntry(index::IndexReader& reader, const index::IndexDiskette& diskette, index::IndexEntry& entry);
  // Whether the names of an entry match the pattern; its fields in code page 437 left in
  // name_, extension_ and long_name_.
  bool NamesMatch(std::string_view short_name, std::string_view long_name);

  DosWildcard pattern_;
  PathFilter path_filter_;
  std::optional<DosWildcard> volume_pattern_;
  const ContentFilter& filter_;
  HitSink& sink_;
  bool with_catalogue_, with_contents_, with_image_;
  std::string shown_;
  // Of the entry being looked at, in code page 437; the directory's kept while it does not change.
  std::string volume_, directory_, path_, name_, extension_, long_name_;
  bool path_wanted_ = true;
};

// An entry's "YYYY-MM-DD HH:MM:SS" into the fields a listing line gives; zeros when absent or
// malformed.
void SetModified(const std::optional<std::string>& modified, catalogue::EntryFields& fields);

// UTF-8 from an index into code page 437 (as patterns are), into `out`.
void AssignCp437(std::string_view utf8, std::string& out);

}  // namespace diskcat::find
