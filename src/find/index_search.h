#pragma once
// One search over a collection index, with the hits a search of the same collection's catalogue
// gives (names, places and --volume/--under as there, in catalogue order), each with its contents,
// kept or left out by the content filter. Parts of the index's diskettes are searched side by
// side on several processors, each thread through a reader of its own, and their findings taken
// in order, so the output is the same as from one pass; what waits to be taken stays bounded. A
// diskette's entries are read only when one of the names the index packs for it matches.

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

// What a search keeps of hits: patterns and filters, the same for every part.
struct IndexQuery {
  IndexQuery(const FindOptions& options, const ContentFilter& filter);

  DosWildcard pattern;
  PathFilter path_filter;
  std::optional<DosWildcard> volume_pattern;
  const ContentFilter& filter;
};

class IndexSearch {
 public:
  // `with_contents`: the hits' CSV carries the columns of contents.
  IndexSearch(const FindOptions& options, const ContentFilter& filter, HitSink& sink, bool with_contents);

  // Searches the index at `path`, opened as `reader` and shown as `shown`. False when it could not
  // be read to its end (reported).
  bool Search(const std::string& path, index::IndexReader& reader, const std::string& shown, std::FILE* errors);

 private:
  IndexQuery query_;
  HitSink& sink_;
  bool with_catalogue_, with_contents_, with_image_;
};

// An entry's "YYYY-MM-DD HH:MM:SS" into the fields a listing line gives; zeros when absent or
// malformed.
void SetModified(const std::optional<std::string>& modified, catalogue::EntryFields& fields);

// UTF-8 from an index into code page 437 (as patterns are), into `out`.
void AssignCp437(std::string_view utf8, std::string& out);

}  // namespace diskcat::find
