/*
 * Merges in two passes over the master. PlanMerge takes the byte ranges to substitute from
 * ScanMaster and compares old entries with new ones to fill in the outcome. WriteMergedMaster
 * carries the plan out: a plain master is copied span by span through MasterCopy, another is
 * rewritten line by line, and listings still unplaced follow at the end. Both passes rely on the
 * `placed` marks in the listings, so they must be given the same NewListings, planning first.
 */
#include "merge/merged_master.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "catalogue/catalogue_reader.h"
#include "merge/listing_change.h"
#include "merge/master_scan.h"
#include "merge/writeback_ahead.h"
#include "posix/copy_contents.h"
#include "posix/failure.h"
#include "posix/read.h"
#include "posix/retry.h"
#include "posix/write_all.h"

namespace diskcat::merge {
namespace {

enum class Fate { kKept, kReplaced, kLeftOut };

// The first MASTER diskette of a name takes the replacement and marks it placed; a later one of
// that name finds the mark. With [A], [B], [A] in MASTER and a new [A], the fates are kReplaced,
// kKept, kLeftOut.
Fate FateOf(std::string_view volume_line, NewListings& listings, NewListing** replacement) {
  *replacement = listings.ReplacementFor(volume_line);
  if (*replacement == nullptr) return Fate::kKept;
  if ((*replacement)->placed) return Fate::kLeftOut;
  (*replacement)->placed = true;
  return Fate::kReplaced;
}

// How much is copied between two hints to start writing back.
constexpr std::uint64_t kWritebackStep = 16 << 20;

// A MASTER whose bytes are not its lines exactly (a lone LF, NUL bytes, a last line without its
// line end) is written line by line, each with CR LF, as diskcat reads it.
void RewriteMaster(int master_fd, std::uint64_t end, NewListings& listings, BlockWriter& out) {
  catalogue::CatalogueReader reader(master_fd, end, catalogue::ReadDetail::kVolumeLinesOnly);
  catalogue::CatalogueLine line;
  // Lines ahead of the first volume line belong to no diskette and are kept.
  bool kept = true;
  // Marks left from planning would make FateOf answer kLeftOut at the first match, and the new
  // listing would be lost.
  for (NewListing& listing : listings.all()) listing.placed = false;
  while (reader.Next(line)) {
    if (line.kind == catalogue::LineKind::kVolume) {
      NewListing* replacement = nullptr;
      const Fate fate = FateOf(line.text, listings, &replacement);
      // For a removal these lines are empty, so nothing takes the entry's place. The old entry is
      // skipped up to the next volume line, because `kept` is now false.
      if (fate == Fate::kReplaced) out.Put(replacement->lines);
      kept = fate == Fate::kKept;
    }
    if (!kept) continue;
    out.Put(line.text);
    out.Put("\r\n");
  }
}

// The bytes of MASTER's entry of a diskette listed again.
std::string EntryBytes(int master_fd, const Substitution& substitution) {
  std::string bytes(substitution.end - substitution.start, '\0');
  const ssize_t got = posix::ReadFullAt(master_fd, bytes.data(), bytes.size(), substitution.start);
  if (got < 0) throw catalogue::CatalogueError(1, posix::ErrorOf(errno));
  // A read that meets the end of the file early leaves zero filling behind, which must not enter
  // the comparison.
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

}  // namespace

MasterCopy::MasterCopy(int master_fd, BlockWriter& out) : master_fd_(master_fd), out_(out), writeback_(out.fd()) {}

void MasterCopy::CopySpan(std::uint64_t start, std::uint64_t end) {
  // Buffered bytes come before this span in the new master, and the copy goes straight to the
  // descriptor, past the buffer.
  out_.Flush();
  const int out_fd = out_.fd();
  const auto written_back = [this, out_fd] {
    const off_t written = ::lseek(out_fd, 0, SEEK_CUR);
    if (written > 0) writeback_.Written(static_cast<std::uint64_t>(written));
  };
  if (posix::Error err = posix::CopyRange(master_fd_, start, end, out_fd, kWritebackStep, written_back); !err.ok()) {
    throw posix::Failure(std::move(err));
  }
}

// Can be called again with a larger `settled`; next_ and kept_from_ remember where the last call
// stopped. With one substitution for bytes 100 to 150 and `settled` 400, it copies 0 to 100, puts
// the replacement, then copies 150 to 400. A substitution without a replacement just drops its
// bytes.
void MasterCopy::Advance(const MasterPlan& plan, std::uint64_t settled) {
  for (; next_ < plan.substitutions.size() && plan.substitutions[next_].start < settled; ++next_) {
    const Substitution& substitution = plan.substitutions[next_];
    CopySpan(kept_from_, substitution.start);
    if (substitution.replacement != nullptr) out_.Put(substitution.replacement->lines);
    kept_from_ = substitution.end;
  }
  // The last substituted entry may reach up to `settled` or beyond it, and then no kept bytes are
  // left to copy.
  if (kept_from_ >= settled) return;
  CopySpan(kept_from_, settled);
  kept_from_ = settled;
}

MergePlan PlanMerge(int master_fd, std::uint64_t end, NewListings& listings, const ScanProgress& progress) {
  MergePlan plan;
  if (master_fd >= 0) {
    plan.master = ScanMaster(master_fd, end, listings, plan.outcome, progress);
    for (const Substitution& substitution : plan.master.substitutions) {
      if (substitution.replacement == nullptr) continue;
      const std::string old_entry = EntryBytes(master_fd, substitution);
      if (substitution.replacement->removal) {
        --plan.outcome.replaced;
        ++plan.outcome.removed;
        plan.outcome.removals.push_back(
            {substitution.replacement->volume_line, CompareListings(old_entry, "").gone, {}});
        continue;
      }
      if (old_entry == substitution.replacement->lines) {
        --plan.outcome.replaced;
        ++plan.outcome.unchanged;
        continue;
      }
      ListingChange change = CompareListings(old_entry, substitution.replacement->lines);
      plan.outcome.replacements.push_back(
          {substitution.replacement->volume_line, std::move(change.gone), std::move(change.came)});
    }
  }
  for (const NewListing& listing : listings.all()) {
    // Whatever is unplaced after the scan has no diskette in MASTER; without a MASTER that is
    // every listing.
    if (listing.placed) continue;
    if (listing.removal) {
      plan.outcome.not_in_master.push_back(listing.volume_line);
      continue;
    }
    ++plan.outcome.added;
    plan.outcome.added_names.push_back(listing.volume_line);
  }
  return plan;
}

void WriteMergedMaster(int master_fd, std::uint64_t end, const MergePlan& plan, NewListings& listings,
                       BlockWriter& out, MasterCopy* started) {
  if (master_fd >= 0 && plan.master.plain) {
    if (started != nullptr) {
      started->Advance(plan.master, plan.master.data_end);
    } else {
      MasterCopy copy(master_fd, out);
      copy.Advance(plan.master, plan.master.data_end);
    }
  }
  if (master_fd >= 0 && !plan.master.plain) RewriteMaster(master_fd, end, listings, out);
  for (const NewListing& listing : listings.all()) {
    // A removal that matched nothing is unplaced too, but its empty lines add nothing.
    if (!listing.placed) out.Put(listing.lines);
  }
  out.Flush();
}

}  // namespace diskcat::merge
