#include "drive/flux/cell_recovery.h"

#include <algorithm>
#include <cmath>

namespace diskcat::drive::flux {
namespace {

// The loop takes the cell length the last transitions show, a batch of them at a time, and moves
// halfway toward it: quick enough for a spindle's drift, slow enough that a few jittered
// transitions do not pull it off. Between batches each interval costs a multiplication, not a
// division.
constexpr unsigned kBatch = 16;
constexpr double kBatchGain = 0.5;
// How far the cell may stray from its nominal length.
constexpr double kBand = 0.1;
// An interval longer than this many cells is a gap in the flux (no data), counted as this many.
constexpr double kLongestRun = 1024;
// Runs longer than this are gaps or noise, not cells to learn the length from.
constexpr std::uint64_t kLongestTimedRun = 8;

constexpr std::uint64_t kMfmSync = 0x448944894489ull;  // three A1 bytes with their missing clock
constexpr std::uint64_t kMfmSyncMask = 0xFFFFFFFFFFFFull;
// FM marks with their clock C7h, FM's way of making them unlike data: ID, data, deleted data.
constexpr unsigned kFmIdMark = 0xF57E, kFmDataMark = 0xF56F, kFmDeletedMark = 0xF56A;

}  // namespace

CellRecovery::CellRecovery(Encoding encoding, double nominal_cell_ns)
    : encoding_(encoding), nominal_(nominal_cell_ns), cell_(nominal_cell_ns), per_ns_(1 / nominal_cell_ns) {}

void CellRecovery::Learn(double interval, std::uint64_t run) {
  batch_ns_ += interval;
  batch_cells_ += static_cast<double>(run);
  if (++batch_count_ < kBatch) return;
  cell_ += kBatchGain * (batch_ns_ / batch_cells_ - cell_);
  cell_ = std::clamp(cell_, nominal_ * (1 - kBand), nominal_ * (1 + kBand));
  per_ns_ = 1 / cell_;
  batch_ns_ = batch_cells_ = 0;
  batch_count_ = 0;
}

bool CellRecovery::MarkEnds() const {
  if (encoding_ == Encoding::kMfm) return (recent_ & kMfmSyncMask) == kMfmSync;
  // FM's marks end in a cell without transition; the next byte's clock is the transition that
  // shows the mark complete.
  const unsigned mark = static_cast<unsigned>((recent_ >> 1) & 0xFFFF);
  return mark == kFmIdMark || mark == kFmDataMark || mark == kFmDeletedMark;
}

void CellRecovery::Feed(std::span<const std::uint32_t> intervals_ns, CellStream& out) {
  for (const std::uint32_t interval : intervals_ns) {
    if (out.count >= kMaxTrackCells) return;
    const double cells = std::min(static_cast<double>(interval) * per_ns_ + 0.5, kLongestRun);
    const std::uint64_t run = cells < 2 ? 1 : static_cast<std::uint64_t>(cells);
    if (run <= kLongestTimedRun) Learn(interval, run);
    out.AppendTransition(run - 1);
    recent_ = run >= 64 ? 1 : (recent_ << run) | 1;
    if (!MarkEnds()) continue;
    if (encoding_ == Encoding::kMfm) {
      out.marks.push_back(out.count);
    } else if (out.count >= 17) {
      out.marks.push_back(out.count - 17);
    }
  }
}

}  // namespace diskcat::drive::flux
