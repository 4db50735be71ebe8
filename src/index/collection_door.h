#pragma once
// The one way a collection program opens a file named where it reads a catalogue: a catalogue
// (through the catalogue door, read-only, as always) or a collection index, told by its content,
// never by its name. A regular file that starts with SQLite's header ("SQLite format 3" and a NUL)
// is an index; anything else, standard input ("-") and pipes included, is a catalogue.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/named_catalogue.h"
#include "index/index_reader.h"

namespace diskcat::index {

struct CollectionFile {
  std::string shown;  // the name as messages show it
  // Exactly one of the two is there.
  std::optional<catalogue::NamedCatalogue> catalogue;
  std::unique_ptr<IndexReader> index;

  bool is_index() const { return index != nullptr; }
};

// Whether the open file `fd` starts with SQLite's header (read where it lies, the offset kept).
bool StartsAsSqlite(int fd);

// Whether the file at `path` is an index, found without settling or changing anything; nothing
// when it cannot be opened or read.
std::optional<bool> HoldsIndex(const std::string& path);

// Opens `file`. A refusal (of either kind) is said on `errors` as "PROGRAM: NAME: REASON", as is a
// notice about an unfinished append; a refused file gives nothing.
std::optional<CollectionFile> OpenCollectionFile(const std::string& file, const char* program, std::FILE* errors);

}  // namespace diskcat::index
