/*
 * Gathers the run catalogues and the removals into one vector of listings, with an index from
 * volume line to position. ReadRun feeds lines to the listing that Start has made current, and
 * Remove adds entries without lines. Runs must be read before removals are asked for, since only
 * Remove checks for a name that is in both.
 */
#include "merge/new_listings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "catalogue/catalogue_door.h"
#include "catalogue/catalogue_reader.h"
#include "merge/master_scan.h"
#include "posix/failure.h"
#include "posix/unique_fd.h"

namespace diskcat::merge {
namespace {

// Diskettes with this volume line cannot be told apart by name, so Start leaves them out of the
// index.
constexpr std::string_view kNoName = "[]";

}  // namespace

std::string NewListings::ReadRun(const std::string& file, catalogue::CatalogueAccess access) {
  catalogue::OpenedCatalogue run = catalogue::OpenCatalogue(file, access, catalogue::CatalogueKind::kRegularFile);
  if (!run.fd) throw posix::Failure(std::move(run.error));
  catalogue::CatalogueReader reader(run.fd.get(), run.end, catalogue::ReadDetail::kVolumeLinesOnly);
  catalogue::CatalogueLine line;
  bool in_diskette = false;
  while (reader.Next(line)) {
    // A cut line would lose bytes of the run.
    if (reader.lines().too_long()) throw catalogue::CatalogueError(line.number, "a line longer than 32767 bytes");
    if (line.kind == catalogue::LineKind::kVolume) {
      Start(line.text);
      in_diskette = true;
    }
    // Every line of a diskette goes with it, read or not: merging drops nothing.
    if (!in_diskette) continue;
    std::string& lines = listings_[current_].lines;
    lines.append(line.text);
    lines.append("\r\n");
  }
  // The reader stops at a Ctrl-Z, so what lies between it and the end of the run is checked
  // separately.
  if (reader.lines().ended_by_ctrl_z()) {
    RefuseBytesAfterEndMark(run.fd.get(), reader.lines().line_end(), run.end, reader.lines().number() + 1);
  }
  return run.notice.empty() ? "" : file + ": " + run.notice;
}

// The index stores the position the listing is about to get, so the push_back must follow with no
// other in between. For runs listing [A], [B], [A], the second [A] refills position 0 and the
// order stays [A], [B].
void NewListings::Start(std::string_view volume_line) {
  if (volume_line != kNoName) {
    auto [at, added] = index_of_name_.try_emplace(std::string(volume_line), listings_.size());
    if (!added) {
      current_ = at->second;
      listings_[current_].lines.clear();  // the last listing of a name wins, where it first came
      return;
    }
  }
  current_ = listings_.size();
  listings_.push_back({std::string(volume_line), "", false});
}

void NewListings::Remove(const std::string& volume_line) {
  if (const NewListing* listed = ReplacementFor(volume_line)) {
    if (listed->removal) return;  // the same name given twice
    throw RemovalRefused(volume_line + " is both removed and listed by a run");
  }
  index_of_name_.emplace(volume_line, listings_.size());
  listings_.push_back({volume_line, "", false, true});
}

bool NewListings::Lists(std::string_view volume_line) const {
  return volume_line != kNoName && index_of_name_.find(std::string(volume_line)) != index_of_name_.end();
}

// The pointer goes into the vector, so a later ReadRun or Remove that adds a listing can leave it
// dangling.
NewListing* NewListings::ReplacementFor(std::string_view volume_line) {
  if (volume_line == kNoName) return nullptr;
  auto at = index_of_name_.find(std::string(volume_line));
  return at == index_of_name_.end() ? nullptr : &listings_[at->second];
}

}  // namespace diskcat::merge
