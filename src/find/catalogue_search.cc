/*
 * Runs the search from opened files to the exit status: RunFind sends each file to an index search
 * or to CatalogueSearch, and both feed one sink. In a catalogue, volume lines and directory
 * headings set the current volume and path, and a hit passes only while both are wanted, so
 * findings must be taken in file order. A regular file is scanned in ranges whose findings are
 * replayed in order; other input is read line by line through the same state changes.
 */
#include "find/catalogue_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "catalogue/named_catalogue.h"
#include "catalogue/catalogue_reader.h"
#include "catalogue/line_stream.h"
#include "catalogue/range_pool.h"
#include "find/content_duplicates.h"
#include "find/content_exports.h"
#include "find/content_filter.h"
#include "find/duplicate_sink.h"
#include "find/find_messages.h"
#include "find/index_search.h"
#include "index/collection_door.h"
#include "posix/failure.h"
#include "text/shown_file_name.h"
#include "find/printed_hits.h"
#include "find/search_ranges.h"
#include "posix/unique_fd.h"

namespace diskcat::find {

// Splits the converted pattern once and delegates, so that the name part and the directory part
// can initialise two different members.
CatalogueSearch::CatalogueSearch(const FindOptions& options, HitSink& sink, std::FILE* errors)
    : CatalogueSearch(options, SplitPathPattern(PatternToCp437(options.pattern)), sink, errors) {}

CatalogueSearch::CatalogueSearch(const FindOptions& options, const SplitPattern& pattern, HitSink& sink,
                                 std::FILE* errors)
    : pattern_(pattern.name),
      path_filter_(pattern.directories, options.under ? std::optional(PatternToCp437(*options.under)) : std::nullopt),
      sink_(sink),
      errors_(errors),
      with_catalogue_(options.catalogues.size() > 1) {
  // Left empty without the option, which StartVolume takes to mean that every volume is wanted.
  if (options.volume_pattern) volume_pattern_.emplace(PatternToCp437(*options.volume_pattern));
}

bool CatalogueSearch::Search(const std::string& file) {
  // Only read: an append cut short is left to its owner, and its bytes are not searched.
  const std::optional<catalogue::NamedCatalogue> named = catalogue::OpenNamedCatalogue(file, "diskcat-find", errors_);
  return named && Search(*named);
}

// Resets the position first, so that no volume or path of the last file carries over into this
// one. Hits handed to the sink before an error stay there; false only says that the file was not
// read to its end.
bool CatalogueSearch::Search(const catalogue::NamedCatalogue& opened) {
  const catalogue::NamedCatalogue* named = &opened;
  file_ = named->shown;
  volume_.clear();
  volume_seen_ = false;
  volume_wanted_ = true;
  EnterDirectory("");
  try {
    // Ranges need a known end and reads at chosen offsets, which a pipe cannot give. The advice to
    // the system is a mere hint, so its result is ignored.
    if (named->regular()) {
      (void)::posix_fadvise(named->fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
      SearchRanges(named->fd(), named->end());
    } else {
      SearchStream(named->fd());  // standard input, a pipe or a device, from where it stands
    }
  } catch (const catalogue::CatalogueError& failure) {
    SayCatalogueError(errors_, file_, failure);
    return false;
  }
  return true;
}

void CatalogueSearch::EnterDirectory(std::string_view path) {
  path_.assign(path);
  path_wanted_ = path_filter_.Keeps(path_);
}

void CatalogueSearch::SearchRanges(int fd, std::uint64_t size) {
  std::vector<std::uint64_t> bounds;
  try {
    bounds = catalogue::RangeBounds(fd, size, kRangeBytes);
  } catch (const posix::Failure& failure) {
    throw catalogue::CatalogueError(1, failure.error());
  }
  // The second function weighs findings by capacity rather than size, since that is the memory
  // they hold while waiting to be taken.
  catalogue::RangePool<RangeFindings> pool(
      std::move(bounds), [&](std::uint64_t start, std::uint64_t end) { return SearchRange(fd, start, end, pattern_); },
      [](const RangeFindings& findings) {
        return findings.texts.capacity() + findings.events.capacity() * sizeof(RangeFindings::Event);
      },
      catalogue::ThreadsForRanges(size, kRangeBytes));
  std::uint64_t first_line = 1;
  for (std::size_t index = 0; index < pool.ranges(); ++index) {
    const RangeFindings findings = pool.Take(index);
    // After a Ctrl-Z the later ranges are never taken, whatever was found in them.
    if (!TakeFindings(findings, first_line)) return;
    first_line += findings.lines;
  }
}

bool CatalogueSearch::TakeFindings(const RangeFindings& findings, std::uint64_t first_line) {
  using Kind = RangeFindings::Kind;
  for (const RangeFindings::Event& event : findings.events) {
    const std::uint64_t line = first_line + event.line - 1;
    switch (event.kind) {
      case Kind::kOrphan:
        // A range cannot know whether an earlier one held a volume line, so it only records the
        // doubt; it is settled here, where the ranges before it have been taken.
        if (!volume_seen_) throw catalogue::CatalogueError(line, "not a catalogue: no bracketed volume name before this line");
        break;
      case Kind::kVolume:
        StartVolume(findings.TextOf(event));
        break;
      case Kind::kHeading:
        EnterDirectory(catalogue::DirectoryPathOf(findings.TextOf(event)));
        break;
      case Kind::kHit:
        TakeHit(findings.TextOf(event));
        break;
      case Kind::kUnreadable:
        ReportUnreadable(line);
        break;
      case Kind::kBinary:
        throw catalogue::CatalogueError(line, "binary data, not a catalogue");
    }
  }
  if (!findings.read_error.ok()) throw catalogue::CatalogueError(first_line + findings.lines, findings.read_error);
  return !findings.ctrl_z;
}

// The line is copied into volume_ before the name is taken from it, as TakeHit derives the name
// from volume_ again for each hit. The path returns to the root, and the sink hears of the
// diskette even when the volume is not wanted.
void CatalogueSearch::StartVolume(std::string_view volume_line) {
  volume_seen_ = true;
  volume_.assign(volume_line);
  EnterDirectory("");
  const std::string_view name = catalogue::VolumeNameOf(volume_);
  volume_wanted_ = !volume_pattern_ || volume_pattern_->Matches(name);
  sink_.StartDiskette(name);
}

// The hit describes the current line and position, which change as the search moves on, so a sink
// that keeps hits makes its own copies.
void CatalogueSearch::TakeHit(std::string_view line) {
  if (!volume_wanted_ || !path_wanted_) return;
  Hit hit;
  hit.catalogue = file_;
  hit.with_catalogue = with_catalogue_;
  hit.volume = catalogue::VolumeNameOf(volume_);
  hit.path = path_;
  catalogue::ClassifyLine(line, &hit.entry);
  sink_.Take(hit);
}

// A skipped line does not make the search fail: Search can still return true.
void CatalogueSearch::ReportUnreadable(std::uint64_t line) {
  std::fprintf(errors_, "%s:%llu: cannot read this line; skipped\n", file_.c_str(),
               static_cast<unsigned long long>(line));
}

// The same search, one line after another, for what cannot be read in ranges.
void CatalogueSearch::SearchStream(int fd) {
  catalogue::CatalogueReader reader(fd);
  catalogue::CatalogueLine line;
  while (reader.Next(line)) {
    switch (line.kind) {
      case catalogue::LineKind::kVolume:
        StartVolume(line.text);
        break;
      case catalogue::LineKind::kDirectoryHeading:
        EnterDirectory(reader.path());
        break;
      case catalogue::LineKind::kEntry:
        // Names are matched here, line by line; in the other path SearchRange has already done it
        // before TakeHit is called.
        if (EntryMatches(pattern_, line.entry)) TakeHit(line.text);
        break;
      case catalogue::LineKind::kUnreadable:
        ReportUnreadable(line.number);
        break;
      default:
        break;
    }
  }
}

namespace {

// Whether any file named is an index, or, for what needs contents, the refusal of one that is not
// (a file that cannot be opened is left to the search, which says why).
struct Kinds {
  bool any_index = false;
  std::string refusal;
};

Kinds KindsOf(const FindOptions& options) {
  Kinds kinds;
  const std::string contents = options.ContentsOption();
  for (const std::string& file : options.catalogues) {
    const std::optional<bool> is_index = file == "-" ? std::optional(false) : index::HoldsIndex(file);
    if (is_index.value_or(false)) kinds.any_index = true;
    // An optional without a value is not equal to false, so a file that could not be probed is not
    // refused here. The first refusal is kept.
    if (is_index == false && !contents.empty() && kinds.refusal.empty()) {
      const std::string shown = file == "-" ? "(standard input)" : text::ShownFileName(file);
      kinds.refusal = shown + " is a catalogue, which holds no hashes, types, damage or image files: " + contents +
                      " needs a collection index (diskcat-scan --index)";
    }
  }
  return kinds;
}

// The order decides: grouping by content comes before other grouping, and either one comes before
// the export formats.
std::unique_ptr<HitSink> SinkFor(const FindOptions& options, Output& output, bool with_contents) {
  if (options.duplicates_by_content) return std::make_unique<ContentDuplicates>(options.format, output);
  if (options.duplicates) return MakeDuplicateSink(options, output);
  if (options.format == HitFormat::kDat || options.format == HitFormat::kDfxml || options.format == HitFormat::kSums) {
    return MakeContentExport(options.format, output);
  }
  return std::make_unique<PrintedHits>(options.format, output, with_contents);
}

}  // namespace

int RunFind(const FindOptions& options, int out_fd, std::FILE* errors) {
  const Kinds kinds = KindsOf(options);
  if (!kinds.refusal.empty()) {
    std::fprintf(errors, "diskcat-find: %s\n", kinds.refusal.c_str());
    return kTrouble;
  }
  ContentFilter filter(options);
  if (options.hashes_from) {
    if (const posix::Error problem = filter.AddHashesFrom(*options.hashes_from); !problem.ok()) {
      SayFailure(errors, problem);
      return kTrouble;
    }
  }
  Output output(out_fd);
  bool trouble = false;
  try {
    // Made inside the try because a Failure may be thrown here, while output is declared outside
    // it and so outlives the sink that writes to it.
    const std::unique_ptr<HitSink> sink = SinkFor(options, output, kinds.any_index);  // may make temporary files
    CatalogueSearch search(options, *sink, errors);
    IndexSearch index_search(options, filter, *sink, kinds.any_index);
    for (const std::string& file : options.catalogues) {
      std::optional<index::CollectionFile> opened = index::OpenCollectionFile(file, "diskcat-find", errors);
      // One file that cannot be opened does not stop the others; it only settles the exit status.
      if (!opened) trouble = true;
      else if (opened->is_index()) trouble |= !index_search.Search(file, *opened->index, opened->shown, errors);
      else trouble |= !search.Search(*opened->catalogue);
    }
    // Called even after trouble, since some sinks write their results or the end of their document
    // only here.
    const bool found = sink->Finish();
    // Trouble outranks hits: if one file matches and another cannot be opened, the status is
    // kTrouble.
    return trouble ? kTrouble : found ? kFound : kNotFound;
  } catch (const posix::Failure& failure) {
    SayFailure(errors, failure.error());
    return kTrouble;
  }
}

}  // namespace diskcat::find
