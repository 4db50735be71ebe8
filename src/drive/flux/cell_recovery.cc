#include "drive/flux/cell_recovery.h"

#include <algorithm>
#include <cmath>

namespace diskcat::drive::flux {
namespace {

// The loop follows a tenth of each interval's error: quick enough for a spindle's drift, slow
// enough that one jittered transition does not pull it off.
constexpr double kGain = 0.1;
// How far the cell may stray from its nominal length.
constexpr double kBand = 0.1;
// An interval longer than this many cells is a gap in the flux (no data), counted as this many.
constexpr std::uint64_t kLongestRun = 1024;

constexpr std::uint64_t kMfmSync = 0x448944894489ull;  // three A1 bytes with their missing clock
constexpr std::uint64_t kMfmSyncMask = 0xFFFFFFFFFFFFull;
// FM marks with their clock C7h, FM's way of making them unlike data: ID, data, deleted data.
constexpr unsigned kFmIdMark = 0xF57E, kFmDataMark = 0xF56F, kFmDeletedMark = 0xF56A;

}  // namespace

CellRecovery::CellRecovery(Encoding encoding, double nominal_cell_ns)
    : encoding_(encoding), nominal_(nominal_cell_ns), cell_(nominal_cell_ns) {}

bool CellRecovery::MarkEnds() const {
  if (encoding_ == Encoding::kMfm) return (recent_ & kMfmSyncMask) == kMfmSync;
  // FM's marks end in a cell without transition; the next byte's clock is the transition that
  // shows the mark complete.
  const unsigned mark = static_cast<unsigned>((recent_ >> 1) & 0xFFFF);
  return mark == kFmIdMark || mark == kFmDataMark || mark == kFmDeletedMark;
}

void CellRecovery::Feed(std::span<const std::uint32_t> intervals_ns, CellStream& out) {
  const double low = nominal_ * (1 - kBand), high = nominal_ * (1 + kBand);
  for (const std::uint32_t interval : intervals_ns) {
    if (out.count >= kMaxTrackCells) return;
    const double cells = static_cast<double>(interval) / cell_;
    std::uint64_t run = cells < 1.5 ? 1 : static_cast<std::uint64_t>(std::min(cells + 0.5, double(kLongestRun)));
    if (run <= 8) {
      cell_ += kGain * (static_cast<double>(interval) / static_cast<double>(run) - cell_);
      cell_ = std::clamp(cell_, low, high);
    }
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
