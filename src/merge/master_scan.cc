/*
 * Finds the byte spans of MASTER's entries that the merge replaces or drops, reading the file in
 * ranges on a few threads. Each thread reduces one range to a RangeScan, with line numbers
 * relative to that range and errors recorded rather than thrown. A PlanBuilder then takes the
 * scans strictly in file order, since an entry may begin in one range and end in a later one, and
 * since file line numbers and the first error depend on what came before. Bytes outside the
 * recorded substitutions stay as they are.
 */
#include "merge/master_scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "catalogue/catalogue_reader.h"
#include "catalogue/line_stream.h"
#include "catalogue/range_pool.h"
#include "posix/failure.h"
#include "posix/read.h"
#include "text/text_limit.h"

namespace diskcat::merge {
namespace {

constexpr std::uint64_t kRangeBytes = 8 << 20;
// The new master is copied while MASTER is scanned, and the copy is what takes long: a few
// threads scan faster than it goes, and more would only take processors from it.
constexpr unsigned kScanThreads = 4;
constexpr char kCtrlZ = 26;

// What one range of MASTER holds for the merge. Line numbers count from the range's start.
struct RangeScan {
  struct Volume {
    std::string line;
    std::uint64_t start;                      // of the volume line
    // Stays empty when the entry runs past the range's end; PlanBuilder then closes it at a later
    // range's first volume line or at the end of the data.
    std::optional<std::uint64_t> next_start;  // of the range's next volume line, if any
  };
  std::vector<Volume> listed_again;  // volume lines whose names the runs list
  std::optional<std::uint64_t> first_volume_start;
  std::uint64_t volumes = 0, lines = 0;
  bool plain = true, ctrl_z = false;
  std::uint64_t data_end = 0;
  // The first line that makes the file no catalogue (0: none), and why.
  std::uint64_t orphan_line = 0, bad_line = 0;
  std::string bad_reason;
};

// Runs on the pool's threads, so it writes only to its own RangeScan. A read failure is stored as
// a bad line, which lets PlanBuilder report errors in file order, not in the order threads meet
// them.
RangeScan ScanRange(int fd, std::uint64_t start, std::uint64_t end, const NewListings& listings) {
  RangeScan scan;
  catalogue::LineStream stream(fd, start, end);
  std::string_view text;
  RangeScan::Volume* last = nullptr;
  try {
    while (stream.Next(text)) {
      scan.plain = scan.plain && stream.line_plain();
      if (stream.held_nul() || stream.too_long()) {
        scan.bad_line = stream.number();
        scan.bad_reason = stream.held_nul() ? "binary data, not a catalogue"
                                            : "a line longer than " + std::to_string(text::kLongestText) + " bytes";
        break;
      }
      // Once the range has a volume line, a line without both brackets is not classified, which
      // spares the work for file lines. Before that, every line is, because a non-empty one may be
      // an orphan.
      const bool bracketed = !text.empty() && text.front() == '[' && text.back() == ']';
      const catalogue::LineKind kind = bracketed || scan.volumes == 0 ? catalogue::ClassifyLine(text, nullptr) : catalogue::LineKind::kNotExamined;
      if (kind != catalogue::LineKind::kVolume) {
        // Only noted here: a range that begins in the middle of an entry starts with such lines
        // quite properly. Take knows whether an earlier range held a volume.
        if (kind != catalogue::LineKind::kEmpty && scan.volumes == 0 && scan.orphan_line == 0) scan.orphan_line = stream.number();
        continue;
      }
      ++scan.volumes;
      if (!scan.first_volume_start) scan.first_volume_start = stream.line_start();
      // The next volume line ends the entry whether or not the runs list it. Clearing the pointer
      // afterwards matters too: the push_back below may move the vector's elements.
      if (last != nullptr && !last->next_start) last->next_start = stream.line_start();
      last = nullptr;
      if (listings.Lists(text)) {
        scan.listed_again.push_back({std::string(text), stream.line_start(), std::nullopt});
        last = &scan.listed_again.back();
      }
    }
  } catch (const posix::Failure& failure) {
    // The failure struck while the line after the last one counted was being read.
    scan.bad_line = stream.number() + 1;
    scan.bad_reason = failure.error().Reason();
  }
  scan.lines = stream.number();
  scan.ctrl_z = stream.ended_by_ctrl_z();
  scan.data_end = stream.line_end();
  return scan;
}

// Puts the ranges together in file order.
class PlanBuilder {
 public:
  PlanBuilder(NewListings& listings, MergeOutcome& outcome) : listings_(listings), outcome_(outcome) {}

  // False once the file has ended (Ctrl-Z).
  bool Take(const RangeScan& scan) {
    if (scan.orphan_line != 0 && !volume_seen_) {
      throw catalogue::CatalogueError(first_line_ + scan.orphan_line - 1, "not a catalogue: no bracketed volume name before this line");
    }
    if (scan.bad_line != 0) throw catalogue::CatalogueError(first_line_ + scan.bad_line - 1, scan.bad_reason);
    volume_seen_ = volume_seen_ || scan.volumes > 0;
    plan_.plain = plan_.plain && scan.plain;
    // Must precede the Substitute calls: Close sets the end of the last substitution, which has to
    // be the one carried over from an earlier range.
    if (open_ && scan.first_volume_start) Close(*scan.first_volume_start);
    for (const RangeScan::Volume& volume : scan.listed_again) Substitute(volume);
    volumes_ += scan.volumes;
    first_line_ += scan.lines;
    plan_.data_end = scan.data_end;
    return !scan.ctrl_z;
  }

  std::uint64_t data_end() const { return plan_.data_end; }
  const MasterPlan& plan() const { return plan_; }
  // While an entry is open its end is unknown, so only the bytes before its start are settled.
  std::uint64_t settled() const { return open_ ? plan_.substitutions.back().start : plan_.data_end; }
  std::uint64_t next_line() const { return first_line_; }

  MasterPlan Finish() {
    if (open_) Close(plan_.data_end);
    outcome_.unchanged = volumes_ - plan_.substitutions.size();
    return std::move(plan_);
  }

 private:
  // The first MASTER entry of a name takes the new listing, later ones are left out. With [A] at
  // 0, [B] at 100, [A] at 250, data ending at 400 and only [A] listed, the plan is 0-100 replaced
  // and 250-400 dropped, with one diskette unchanged.
  void Substitute(const RangeScan::Volume& volume) {
    NewListing* replacement = listings_.ReplacementFor(volume.line);
    const bool replaces = !replacement->placed;
    if (replaces) {
      replacement->placed = true;
      ++outcome_.replaced;
    } else {
      ++outcome_.left_out;
    }
    // The end of 0 holds only until Close sets it.
    plan_.substitutions.push_back({volume.start, 0, replaces ? replacement : nullptr});
    open_ = true;
    if (volume.next_start) Close(*volume.next_start);
  }

  void Close(std::uint64_t end) {
    plan_.substitutions.back().end = end;
    open_ = false;
  }

  NewListings& listings_;
  MergeOutcome& outcome_;
  MasterPlan plan_;
  bool volume_seen_ = false, open_ = false;
  std::uint64_t volumes_ = 0, first_line_ = 1;
};

}  // namespace

// A Ctrl-Z ends what diskcat reads of a catalogue; a merge that stopped there would drop every
// diskette after it. Only more Ctrl-Z bytes (the padding of an old DOS copy) may follow.
void RefuseBytesAfterEndMark(int fd, std::uint64_t mark_at, std::uint64_t size, std::uint64_t line) {
  std::string block(1 << 16, '\0');
  for (std::uint64_t at = mark_at; at < size;) {
    // Reading starts at the mark itself, which passes the check as a Ctrl-Z like any padding after
    // it.
    const ssize_t got = posix::ReadSomeAt(fd, block.data(), std::min<std::uint64_t>(block.size(), size - at), at);
    if (got < 0) throw catalogue::CatalogueError(line, posix::ErrorOf(errno));
    if (got == 0) return;
    for (ssize_t i = 0; i < got; ++i) {
      if (block[static_cast<std::size_t>(i)] != kCtrlZ) {
        throw catalogue::CatalogueError(line, "a Ctrl-Z (end-of-file mark) ends the catalogue here, but " +
                                       std::to_string(size - mark_at - 1) +
                                       " more bytes follow it; merging would drop them (remove the Ctrl-Z first)");
      }
    }
    at += static_cast<std::uint64_t>(got);
  }
}

MasterPlan ScanMaster(int master_fd, std::uint64_t size, NewListings& listings, MergeOutcome& outcome,
                      const ScanProgress& progress) {
  std::vector<std::uint64_t> bounds;
  try {
    bounds = catalogue::RangeBounds(master_fd, size, kRangeBytes);
  } catch (const posix::Failure& failure) {
    throw catalogue::CatalogueError(1, failure.error());
  }
  catalogue::RangePool<RangeScan> pool(
      std::move(bounds),
      [&](std::uint64_t start, std::uint64_t end) { return ScanRange(master_fd, start, end, listings); },
      [](const RangeScan& scan) { return scan.listed_again.size() * sizeof(RangeScan::Volume); },
      std::min(kScanThreads, catalogue::ThreadsForRanges(size, kRangeBytes)));
  PlanBuilder builder(listings, outcome);
  for (std::size_t index = 0; index < pool.ranges(); ++index) {
    const bool goes_on = builder.Take(pool.Take(index));
    // Told before the check for bytes after a Ctrl-Z, so the scan can still throw after bytes were
    // reported settled. Finish may close a last entry without another call.
    if (progress) progress(builder.plan(), builder.settled());
    if (goes_on) continue;
    RefuseBytesAfterEndMark(master_fd, builder.data_end(), size, builder.next_line());
    break;
  }
  return builder.Finish();
}

}  // namespace diskcat::merge
