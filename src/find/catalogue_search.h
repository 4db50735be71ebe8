#pragma once
// One search over the catalogues named on the command line: every entry that matches goes to the
// sink; files that are no catalogues and lines that cannot be read are reported on `errors`.

#include <cstdio>
#include <optional>
#include <string>

#include "find/dos_wildcard.h"
#include "find/find_options.h"
#include "find/hit_sink.h"

namespace diskcat {

class CatalogueSearch {
 public:
  CatalogueSearch(const FindOptions& options, HitSink& sink, std::FILE* errors);

  // Searches one catalogue file. False when it could not be read to its end (reported).
  bool Search(const std::string& file);

 private:
  void SearchOpen(const std::string& file, int fd);
  bool Wanted(const EntryFields& entry) const;

  DosWildcard pattern_;
  std::optional<DosWildcard> volume_pattern_;
  HitSink& sink_;
  std::FILE* errors_;
};

// The whole program after its command line: the exit status as grep gives it.
int RunFind(const FindOptions& options, int out_fd, std::FILE* errors);

}  // namespace diskcat
