#pragma once
// How diskcat-find words what went wrong, in one place: every line starts "diskcat-find: " and
// names the file it concerns as file names are shown, then the reason.

#include <cstdio>
#include <string_view>

#include "catalogue/catalogue_reader.h"
#include "posix/error.h"

namespace diskcat::find {

// Says why the program cannot go on: "NAME: REASON" for the file the error names, "writing the
// output: REASON" for one that names none (the output, the one file find writes to without a
// name of its own). A closed pipe ends the program as the signal would, saying nothing.
void SayFailure(std::FILE* errors, const posix::Error& error);

// Says why the catalogue shown as `shown` was not read to its end: "NAME:LINE: REASON".
void SayCatalogueError(std::FILE* errors, std::string_view shown, const catalogue::CatalogueError& error);

}  // namespace diskcat::find
