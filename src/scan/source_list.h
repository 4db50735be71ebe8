#pragma once
// The files a scan reads, in the order of its blocks: each PATH in turn, a folder's files walked
// recursively in byte order of their names. A symbolic link inside a folder is followed only to
// a file inside that folder; links to folders are never followed, so a walk cannot loop.

#include <optional>
#include <string>
#include <vector>

#include "scan/scan_outcome.h"

namespace diskcat::scan {

struct Source {
  std::string path;
  // Set when the file is passed over without being read, and why.
  std::optional<Outcome> passed_over;
  std::string reason;
};

// Throws ScanFatal naming a PATH that does not exist or cannot be looked at.
std::vector<Source> ListSources(const std::vector<std::string>& paths);

}  // namespace diskcat::scan
