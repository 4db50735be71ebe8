/*
 * Lists the totals of the diskettes in each catalogue given, in the order they stand there. A
 * regular text catalogue is tallied in ranges whose results are joined in file order, other text
 * input is read line by line, and an index yields its diskettes one at a time. For text, diskette_
 * holds the diskette whose lines are still coming in; it is written when the next volume starts or
 * the catalogue ends. All output passes through Append, which also remembers whether anything was
 * listed, and RunVolumeList makes the exit status from that.
 */
#include "find/volume_list.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>

#include "catalogue/catalogue_reader.h"
#include "catalogue/diskette_tally.h"
#include "catalogue/named_catalogue.h"
#include "catalogue/range_pool.h"
#include "find/dos_wildcard.h"
#include "find/find_messages.h"
#include "find/hit.h"
#include "find/index_search.h"
#include "find/listing_tally.h"
#include "index/collection_door.h"
#include "find/range_tallies.h"
#include "find/search_ranges.h"
#include "find/volume_line.h"
#include "posix/failure.h"

namespace diskcat::find {
namespace {

struct Diskette {
  std::string volume;  // code page 437
  catalogue::DisketteTally tally;
};

class VolumeList {
 public:
  VolumeList(const FindOptions& options, Output& output, std::FILE* errors)
      : format_(options.format), with_catalogue_(options.catalogues.size() > 1), output_(output), errors_(errors) {
    if (options.volume_pattern) volume_pattern_.emplace(PatternToCp437(*options.volume_pattern));
  }

  // Lists the diskettes of one catalogue. False when it could not be read to its end (reported).
  bool List(const std::string& file) {
    const std::optional<index::CollectionFile> opened = index::OpenCollectionFile(file, "diskcat-find", errors_);
    if (!opened) return false;
    shown_ = opened->shown;
    if (opened->is_index()) return ListIndex(*opened->index);
    const std::optional<catalogue::NamedCatalogue>& named = opened->catalogue;
    // The last diskette of the catalogue before stays here after it was written; left in place, it
    // would be written again at this catalogue's first volume.
    diskette_.reset();
    try {
      if (named->regular()) {
        (void)::posix_fadvise(named->fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
        ListRanges(named->fd(), named->end());
      } else {
        ListStream(named->fd());
      }
    } catch (const catalogue::CatalogueError& failure) {
      SayCatalogueError(errors_, shown_, failure);
      return false;
    }
    // No volume line follows the last diskette, so it is written here. After a failure this is not
    // reached: the totals of a diskette cut short are not shown.
    if (diskette_) Write(*diskette_);
    return true;
  }

  bool listed() const { return listed_; }

 private:
  // The result refers to shown_ and volume_pattern_, so it is made afresh for each catalogue and
  // must not outlast a change of either.
  VolumeLineStyle Style() const {
    return {format_, with_catalogue_, shown_, volume_pattern_ ? &*volume_pattern_ : nullptr};
  }

  void ListRanges(int fd, std::uint64_t size) {
    std::vector<std::uint64_t> bounds;
    try {
      bounds = catalogue::RangeBounds(fd, size, kRangeBytes);
    } catch (const posix::Failure& failure) {
      // As a CatalogueError the failure is reported by List and the next catalogue still gets its
      // turn; a posix::Failure would end the whole run.
      throw catalogue::CatalogueError(1, failure.error());
    }
    // The pool's tally function holds this by reference, so it is declared before the pool and
    // outlives it.
    const VolumeLineStyle style = Style();
    catalogue::RangePool<RangeTallies> pool(
        std::move(bounds), [&](std::uint64_t start, std::uint64_t end) { return TallyRange(fd, start, end, style); },
        [](const RangeTallies& tallies) {
          return tallies.written.capacity() + tallies.events.capacity() * sizeof(RangeTallies::Event);
        },
        catalogue::ThreadsForRanges(size, kRangeBytes));
    std::uint64_t first_line = 1;
    for (std::size_t index = 0; index < pool.ranges(); ++index) {
      const RangeTallies tallies = pool.Take(index);
      if (!TakeTallies(tallies, first_line)) return;
      first_line += tallies.lines;
    }
  }

  // Takes one range's tallies in file order; false once the file has ended (Ctrl-Z).
  bool TakeTallies(const RangeTallies& tallies, std::uint64_t first_line) {
    using Kind = RangeTallies::Kind;
    // Whether a volume came earlier is known only here, where ranges are joined. This must precede
    // the code below, which may set diskette_ from a later line of the same range.
    for (const RangeTallies::Event& event : tallies.events) {
      if (event.kind == Kind::kOrphan && !diskette_) {
        throw catalogue::CatalogueError(first_line + event.line - 1, "not a catalogue: no bracketed volume name before this line");
      }
    }
    // A diskette may span ranges: the entries ahead of this range's first volume belong to the one
    // still open. That one is then complete and written, followed by the lines already made for
    // this range, and the range's last volume stays open for the next range.
    if (diskette_) tallies.lead.AddTo(diskette_->tally);
    if (tallies.volumes > 0) {
      if (diskette_) Write(*diskette_);
      // Append would print the heading and count as a listing even for empty text, so it is
      // skipped when the pattern left everything out.
      if (tallies.wrote_any) Append(tallies.written);
      diskette_ = Diskette{tallies.last_volume, {}};
      tallies.last.AddTo(diskette_->tally);
    }
    for (const RangeTallies::Event& event : tallies.events) {
      const std::uint64_t line = first_line + event.line - 1;
      if (event.kind == Kind::kUnreadable) ReportUnreadable(line);
      if (event.kind == Kind::kBinary) throw catalogue::CatalogueError(line, "binary data, not a catalogue");
    }
    if (!tallies.read_error.ok()) throw catalogue::CatalogueError(first_line + tallies.lines, tallies.read_error);
    return !tallies.ctrl_z;
  }

  // The same, one line after another, for what cannot be read in ranges.
  void ListStream(int fd) {
    catalogue::CatalogueReader reader(fd);
    for (catalogue::CatalogueLine line; reader.Next(line);) {
      if (line.kind == catalogue::LineKind::kVolume) {
        if (diskette_) Write(*diskette_);
        diskette_ = Diskette{std::string(catalogue::VolumeNameOf(line.text)), {}};
      } else if (line.kind == catalogue::LineKind::kUnreadable) {
        ReportUnreadable(line.number);
      } else if (diskette_) {
        diskette_->tally.Take(line);
      }
    }
  }

  bool ListIndex(index::IndexReader& reader) {
    try {
      for (index::IndexDiskette diskette; reader.NextDiskette(diskette);) {
        Diskette listed;
        AssignCp437(diskette.volume_name, listed.volume);
        listed.tally = TallyOfListing(diskette.listing);
        Write(listed);
      }
    } catch (const index::IndexError& failure) {
      std::fprintf(errors_, "diskcat-find: %s: %s\n", shown_.c_str(), failure.what());
      return false;
    }
    return true;
  }

  void ReportUnreadable(std::uint64_t line) {
    std::fprintf(errors_, "%s:%llu: cannot read this line; skipped\n", shown_.c_str(),
                 static_cast<unsigned long long>(line));
  }

  void Write(const Diskette& diskette) {
    std::string line;
    if (AppendVolumeLine(Style(), diskette.volume, diskette.tally, line)) Append(line);
  }

  // The heading waits for the first line, so a run that lists nothing prints nothing, and several
  // catalogues share one heading.
  void Append(const std::string& lines) {
    if (!listed_) output_.text() += VolumeListHeader(format_);
    listed_ = true;
    output_.text() += lines;
    output_.MaybeFlush();
  }

  HitFormat format_;
  bool with_catalogue_;
  std::optional<DosWildcard> volume_pattern_;
  Output& output_;
  std::FILE* errors_;
  std::string shown_;
  std::optional<Diskette> diskette_;  // the one whose lines are being read
  bool listed_ = false;
};

}  // namespace

int RunVolumeList(const FindOptions& options, int out_fd, std::FILE* errors) {
  Output output(out_fd);
  try {
    VolumeList list(options, output, errors);
    bool trouble = false;
    // The |= calls List even after a failure, so one bad catalogue does not hide the others.
    for (const std::string& file : options.catalogues) trouble |= !list.List(file);
    output.Flush();
    return trouble ? kTrouble : list.listed() ? kFound : kNotFound;
  } catch (const posix::Failure& failure) {
    SayFailure(errors, failure.error());
    return kTrouble;
  }
}

}  // namespace diskcat::find
