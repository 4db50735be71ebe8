#pragma once
// A catalogue named on a collection program's command line, opened for reading only: a file,
// through the catalogue door, or "-", standard input (as grep reads it).

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "catalogue/catalogue_door.h"

namespace diskcat::catalogue {

struct NamedCatalogue {
  std::string shown;  // the name as messages show it: control bytes as glyphs
  bool standard_input = false;
  OpenedCatalogue opened;  // for a file

  int fd() const { return standard_input ? 0 : opened.fd.get(); }
  // A regular file is read only up to end(): an append cut short past it is not read.
  bool regular() const { return !standard_input && opened.regular; }
  std::uint64_t end() const { return opened.end; }
};

// Opens `file`. A refusal, and a notice about an unfinished append, are said on `errors` as
// "PROGRAM: NAME: ..."; a refused file gives nothing.
std::optional<NamedCatalogue> OpenNamedCatalogue(const std::string& file, const char* program, std::FILE* errors);

}  // namespace diskcat::catalogue
