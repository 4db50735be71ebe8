#include "find/catalogue_search.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "catalogue/catalogue_reader.h"
#include "find/duplicate_groups.h"
#include "find/printed_hits.h"

namespace diskcat {
namespace {

constexpr int kFound = 0, kNotFound = 1, kTrouble = 2;

}  // namespace

CatalogueSearch::CatalogueSearch(const FindOptions& options, HitSink& sink, std::FILE* errors)
    : pattern_(PatternToCp437(options.pattern)), sink_(sink), errors_(errors) {
  if (options.volume_pattern) volume_pattern_.emplace(PatternToCp437(*options.volume_pattern));
}

bool CatalogueSearch::Search(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(errors_, "diskcat-find: %s: %s\n", file.c_str(), std::strerror(errno));
    return false;
  }
  bool whole = true;
  try {
    SearchOpen(file, fd);
  } catch (const CatalogueError& failure) {
    std::fprintf(errors_, "diskcat-find: %s:%llu: %s\n", file.c_str(),
                 static_cast<unsigned long long>(failure.line()), failure.what());
    whole = false;
  }
  ::close(fd);
  return whole;
}

void CatalogueSearch::SearchOpen(const std::string& file, int fd) {
  CatalogueReader reader(fd);
  CatalogueLine line;
  bool volume_wanted = true;
  Hit hit;
  hit.catalogue = file;
  while (reader.Next(line)) {
    switch (line.kind) {
      case LineKind::kVolume:
        hit.volume = VolumeNameOf(reader.volume());
        volume_wanted = !volume_pattern_ || volume_pattern_->Matches(hit.volume);
        sink_.StartDiskette(hit.volume);
        break;
      case LineKind::kEntry:
        if (!volume_wanted || !Wanted(line.entry)) break;
        hit.path = reader.path();
        hit.entry = line.entry;
        sink_.Take(hit);
        break;
      case LineKind::kUnreadable:
        std::fprintf(errors_, "%s:%llu: cannot read this line; skipped\n", file.c_str(),
                     static_cast<unsigned long long>(line.number));
        break;
      default:
        break;
    }
  }
}

bool CatalogueSearch::Wanted(const EntryFields& entry) const {
  if (entry.IsDotEntry()) return false;
  if (pattern_.MatchesShortName(entry.name, entry.extension)) return true;
  return !entry.long_name.empty() && pattern_.Matches(entry.long_name);
}

int RunFind(const FindOptions& options, int out_fd, std::FILE* errors) {
  Output output(out_fd);
  std::unique_ptr<HitSink> sink;
  if (options.duplicates) {
    sink = std::make_unique<DuplicateGroups>(options.format, output);
  } else {
    sink = std::make_unique<PrintedHits>(options.format, output);
  }
  bool trouble = false;
  try {
    CatalogueSearch search(options, *sink, errors);
    for (const std::string& file : options.catalogues) trouble |= !search.Search(file);
    const bool found = sink->Finish();
    return trouble ? kTrouble : found ? kFound : kNotFound;
  } catch (const std::system_error& failure) {
    if (failure.code().value() != EPIPE) std::fprintf(errors, "diskcat-find: writing the output: %s\n", failure.what());
    return kTrouble;
  }
}

}  // namespace diskcat
