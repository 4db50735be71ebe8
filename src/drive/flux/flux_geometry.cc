#include "drive/flux/flux_geometry.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace diskcat::drive::flux {
namespace {

struct Candidate {
  Encoding encoding;
  double cell_ns;
};

// MFM at 500, 300 and 250 kbit/s; FM at 250 and 125 kbit/s (and 150 in a 360 rpm drive).
constexpr Candidate kCandidates[] = {
    {Encoding::kMfm, 1000}, {Encoding::kMfm, 5000.0 / 3}, {Encoding::kMfm, 2000},
    {Encoding::kFm, 2000},  {Encoding::kFm, 4000},        {Encoding::kFm, 10000.0 / 3},
};

constexpr double kHighDensityCellNs = 1200;

// The interval below which a fifth of the first revolution's intervals lie: near the shortest
// interval written, two cells in MFM, one in FM.
double ShortIntervalNs(const FluxTrack& track) {
  const std::size_t end = std::min<std::size_t>(track.revolution_ends.front(), 200000);
  std::vector<std::uint32_t> sample(track.intervals_ns.begin(), track.intervals_ns.begin() + static_cast<std::ptrdiff_t>(end));
  if (sample.empty()) return 0;
  const auto fifth = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 5);
  std::nth_element(sample.begin(), fifth, sample.end());
  return *fifth;
}

std::size_t GoodIds(const TrackSectors& sectors) {
  return static_cast<std::size_t>(std::count_if(sectors.sectors().begin(), sectors.sectors().end(),
                                                [](const FoundSector& sector) { return sector.good; })) +
         sectors.sectors().size();
}

std::optional<TrackSectors> DecodeAt(FluxCapture& capture, unsigned cylinder, unsigned head, const CellTiming& timing) {
  const FluxTrack track = capture.ReadTrack(cylinder, head);
  if (track.Empty()) return std::nullopt;
  return DecodeTrack(track, timing);
}

// The sector size most IDs of `sectors` give, and their lowest and highest numbers of that size.
struct Numbering {
  std::uint8_t size_code = 0;
  std::uint32_t first = 0, last = 0;
  bool found = false;
};

void AddNumbering(const TrackSectors& sectors, std::map<std::uint8_t, std::size_t>& sizes, std::map<std::uint8_t, std::pair<unsigned, unsigned>>& ranges) {
  for (const FoundSector& sector : sectors.sectors()) {
    ++sizes[sector.id.size_code];
    auto [it, added] = ranges.try_emplace(sector.id.size_code, sector.id.number, sector.id.number);
    if (!added) {
      it->second.first = std::min<unsigned>(it->second.first, sector.id.number);
      it->second.second = std::max<unsigned>(it->second.second, sector.id.number);
    }
  }
}

}  // namespace

std::optional<std::pair<CellTiming, TrackSectors>> FindTiming(const FluxTrack& track) {
  if (track.Empty()) return std::nullopt;
  const double shortest = ShortIntervalNs(track);
  // Nearest first: of timings that read as many sectors, the nearest one is the diskette's.
  std::vector<std::pair<double, Candidate>> near;
  for (const Candidate& candidate : kCandidates) {
    const double expected = candidate.encoding == Encoding::kMfm ? 2 * candidate.cell_ns : candidate.cell_ns;
    const double off = std::abs(shortest - expected) / expected;
    if (off <= 0.25) near.emplace_back(off, candidate);
  }
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::optional<std::pair<CellTiming, TrackSectors>> best;
  std::size_t best_score = 0;
  for (const auto& [off, candidate] : near) {
    const CellTiming timing{candidate.encoding, candidate.cell_ns};
    TrackSectors sectors = DecodeTrack(track, timing);
    const std::size_t score = GoodIds(sectors);
    if (score > best_score) {
      best_score = score;
      best.emplace(timing, std::move(sectors));
    }
  }
  return best;
}

std::optional<FluxGeometry> FindGeometry(FluxCapture& capture, std::vector<DecodedTrack>& decoded) {
  const unsigned cylinders = capture.Cylinders(), heads = std::min(capture.Heads(), 2u);
  FluxGeometry geometry;
  bool timed = false;
  std::map<std::uint8_t, std::size_t> sizes;
  std::map<std::uint8_t, std::pair<unsigned, unsigned>> ranges;
  std::vector<bool> head_found(2, false);
  // The first two cylinders' tracks, until the timing is known and both sides are seen.
  for (unsigned cylinder = 0; cylinder < std::min(cylinders, 2u); ++cylinder) {
    for (unsigned head = 0; head < heads; ++head) {
      std::optional<TrackSectors> sectors;
      if (!timed) {
        if (auto found = FindTiming(capture.ReadTrack(cylinder, head))) {
          geometry.timing = found->first;
          sectors = std::move(found->second);
          timed = true;
        }
      } else {
        sectors = DecodeAt(capture, cylinder, head, geometry.timing);
      }
      if (!sectors) continue;
      if (!sectors->sectors().empty()) head_found[head] = true;
      AddNumbering(*sectors, sizes, ranges);
      decoded.push_back({cylinder, head, std::move(*sectors)});
    }
    if (timed && (head_found[0] || head_found[1]) && (heads == 1 || (head_found[0] && head_found[1]))) break;
  }
  if (sizes.empty()) return std::nullopt;
  geometry.size_code = std::max_element(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
  const auto [first, last] = ranges[geometry.size_code];
  geometry.first_sector = first;
  geometry.sectors_per_track = last - first + 1;
  geometry.heads = head_found[1] ? 2 : 1;
  geometry.step = 1;
  // A capture of many cylinders whose cylinder 2 says it is cylinder 1 stepped twice each. High
  // density diskettes (cells of 1 us) always have 80 cylinders.
  if (cylinders > 60 && geometry.timing.cell_ns > kHighDensityCellNs) {
    if (auto sectors = DecodeAt(capture, 2, 0, geometry.timing)) {
      const auto& found = sectors->sectors();
      if (!found.empty() && std::all_of(found.begin(), found.end(), [](const FoundSector& s) { return s.id.cylinder == 1; })) {
        geometry.step = 2;
      }
      decoded.push_back({2, 0, std::move(*sectors)});
    }
  }
  geometry.cylinders = (cylinders + geometry.step - 1) / geometry.step;
  return geometry;
}

}  // namespace diskcat::drive::flux
