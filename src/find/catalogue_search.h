#pragma once
// One search over the catalogues named on the command line: every entry that matches goes to the
// sink; files that are no catalogues and lines that cannot be read are reported on `errors`.
// A large file is searched in ranges on several processors at once, and its findings are taken in
// file order, so the output is the same as from one pass.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "catalogue/named_catalogue.h"
#include "find/dos_wildcard.h"
#include "find/find_options.h"
#include "find/path_filter.h"
#include "find/hit_sink.h"
#include "find/range_findings.h"

namespace diskcat::find {

class CatalogueSearch {
 public:
  CatalogueSearch(const FindOptions& options, HitSink& sink, std::FILE* errors);

  // Searches one catalogue file ("-": standard input). False when it could not be read to its
  // end (reported).
  bool Search(const std::string& file);
  // The same for a catalogue already opened.
  bool Search(const catalogue::NamedCatalogue& named);

 private:
  CatalogueSearch(const FindOptions& options, const SplitPattern& pattern, HitSink& sink, std::FILE* errors);
  void SearchRanges(int fd, std::uint64_t size);
  void SearchStream(int fd);
  // Takes one range's findings in file order; false once the file has ended (Ctrl-Z).
  bool TakeFindings(const RangeFindings& findings, std::uint64_t first_line);
  void StartVolume(std::string_view volume_line);
  void TakeHit(std::string_view line);
  void ReportUnreadable(std::uint64_t line);
  void EnterDirectory(std::string_view path);

  DosWildcard pattern_;  // of the entry's own name; the directories are the filter's
  PathFilter path_filter_;
  std::optional<DosWildcard> volume_pattern_;
  HitSink& sink_;
  std::FILE* errors_;
  bool with_catalogue_;
  // The file being searched (as shown), and where in it the findings being taken lie.
  std::string file_, volume_, path_;
  bool volume_seen_ = false, volume_wanted_ = true, path_wanted_ = true;
};

// The whole program after its command line: the exit status as grep gives it.
int RunFind(const FindOptions& options, int out_fd, std::FILE* errors);

}  // namespace diskcat::find
