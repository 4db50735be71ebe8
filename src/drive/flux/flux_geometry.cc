#include "drive/flux/flux_geometry.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace diskcat::drive::flux {
namespace {

// MFM at 500, 300 and 250 kbit/s; FM at 250 and 125 kbit/s (and 150 in a 360 rpm drive).
constexpr CellTiming kCandidates[] = {
    {Encoding::kMfm, 1000}, {Encoding::kMfm, 5000.0 / 3}, {Encoding::kMfm, 2000},
    {Encoding::kFm, 2000},  {Encoding::kFm, 4000},        {Encoding::kFm, 10000.0 / 3},
};
constexpr double kHighDensityCellNs = 1200;

// The interval below which a fifth of a revolution's intervals lie: near the shortest interval
// written, two cells in MFM, one in FM.
double ShortIntervalNs(std::vector<std::uint32_t> sample) {
  if (sample.empty()) return 0;
  const auto fifth = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 5);
  std::nth_element(sample.begin(), fifth, sample.end());
  return *fifth;
}

std::size_t Score(const TrackSectors& sectors) {
  const auto& found = sectors.sectors();
  return static_cast<std::size_t>(std::count_if(found.begin(), found.end(), [](const FoundSector& s) { return s.good; })) +
         found.size();
}

// A track whose sectors are not known yet is read until every sector found reads well, their
// numbers leave no gap, and the flux does not end inside a sector (the one across the index,
// whole only in the next revolution).
bool SeenWhole(const TrackDecoder& decoder) {
  const auto& found = decoder.found().sectors();
  if (found.empty() || decoder.SectorOpen()) return false;
  if (!std::all_of(found.begin(), found.end(), [](const FoundSector& s) { return s.good; })) return false;
  std::vector<unsigned> numbers;
  for (const FoundSector& sector : found) numbers.push_back(sector.id.number);
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers.back() - numbers.front() + 1 == numbers.size();
}

// Decodes the rest of the track until it is seen whole.
TrackSectors Finish(FluxCapture& capture, unsigned cylinder, unsigned head, TrackDecoder& decoder,
                    std::vector<std::uint32_t>& scratch) {
  const std::size_t next = decoder.revolutions();
  DecodeRevolutions(capture, cylinder, head, next, decoder, [&decoder](const TrackSectors&) { return SeenWhole(decoder); }, scratch);
  return std::move(decoder.found());
}

// The timing that reads most of the track's first revolution, among the nominal ones near what its
// shortest intervals show (the nearest first, which wins a tie); the track then read whole.
std::optional<std::pair<CellTiming, TrackSectors>> FindTiming(FluxCapture& capture, unsigned cylinder, unsigned head,
                                                              std::vector<std::uint32_t>& scratch) {
  if (!capture.ReadRevolution(cylinder, head, 0, scratch) || scratch.empty()) return std::nullopt;
  const double shortest = ShortIntervalNs(scratch);
  std::vector<std::pair<double, CellTiming>> near;
  for (const CellTiming& candidate : kCandidates) {
    const double expected = candidate.encoding == Encoding::kMfm ? 2 * candidate.cell_ns : candidate.cell_ns;
    const double off = std::abs(shortest - expected) / expected;
    if (off <= 0.25) near.emplace_back(off, candidate);
  }
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::optional<TrackDecoder> best;
  std::size_t best_score = 0;
  for (const auto& [off, timing] : near) {
    TrackDecoder decoder(timing);
    decoder.Feed(scratch);
    if (const std::size_t score = Score(decoder.found()); score > best_score) {
      best_score = score;
      best.emplace(std::move(decoder));
    }
    // Read whole at the nearest timing: no other reads more.
    if (best && SeenWhole(*best)) break;
  }
  if (!best) return std::nullopt;
  const CellTiming timing = best->timing();
  if (SeenWhole(*best)) return std::pair(timing, std::move(best->found()));
  return std::pair(timing, Finish(capture, cylinder, head, *best, scratch));
}

struct Numbering {
  std::map<std::uint8_t, std::size_t> sizes;                          // IDs by size code
  std::map<std::uint8_t, std::pair<unsigned, unsigned>> ranges;       // lowest, highest number
  void Add(const TrackSectors& sectors) {
    for (const FoundSector& sector : sectors.sectors()) {
      ++sizes[sector.id.size_code];
      auto [it, added] = ranges.try_emplace(sector.id.size_code, sector.id.number, sector.id.number);
      it->second.first = std::min<unsigned>(it->second.first, sector.id.number);
      it->second.second = std::max<unsigned>(it->second.second, sector.id.number);
    }
  }
};

}  // namespace

std::optional<FluxGeometry> FindGeometry(FluxCapture& capture, std::vector<DecodedTrack>& decoded,
                                         std::vector<std::uint32_t>& scratch) {
  const unsigned cylinders = capture.Cylinders(), heads = std::min(capture.Heads(), 2u);
  FluxGeometry geometry;
  bool timed = false;
  Numbering numbering;
  bool head_found[2] = {false, false};
  // The first two cylinders' tracks, until the timing is known and every side is seen.
  for (unsigned cylinder = 0; cylinder < std::min(cylinders, 2u); ++cylinder) {
    for (unsigned head = 0; head < heads; ++head) {
      std::optional<TrackSectors> sectors;
      if (!timed) {
        if (auto found = FindTiming(capture, cylinder, head, scratch)) {
          geometry.timing = found->first;
          sectors = std::move(found->second);
          timed = true;
        }
      } else {
        TrackDecoder decoder(geometry.timing);
        sectors = Finish(capture, cylinder, head, decoder, scratch);
      }
      if (!sectors) continue;
      if (!sectors->sectors().empty()) head_found[head] = true;
      numbering.Add(*sectors);
      decoded.push_back({cylinder, head, std::move(*sectors)});
    }
    if (timed && (head_found[0] || head_found[1]) && (heads == 1 || (head_found[0] && head_found[1]))) break;
  }
  if (numbering.sizes.empty()) return std::nullopt;
  const auto most = std::max_element(numbering.sizes.begin(), numbering.sizes.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  geometry.size_code = most->first;
  const auto [first, last] = numbering.ranges[geometry.size_code];
  geometry.first_sector = first;
  geometry.sectors_per_track = last - first + 1;
  geometry.heads = head_found[1] ? 2 : 1;
  // A capture of many cylinders whose cylinder 2 says it is cylinder 1 stepped twice each. High
  // density diskettes (cells of 1 us) always have 80 cylinders.
  if (cylinders > 60 && geometry.timing.cell_ns > kHighDensityCellNs) {
    TrackDecoder decoder(geometry.timing);
    TrackSectors sectors = Finish(capture, 2, 0, decoder, scratch);
    const auto& found = sectors.sectors();
    if (!found.empty() && std::all_of(found.begin(), found.end(), [](const FoundSector& s) { return s.id.cylinder == 1; })) {
      geometry.step = 2;
    }
    decoded.push_back({2, 0, std::move(sectors)});
  }
  geometry.cylinders = (cylinders + geometry.step - 1) / geometry.step;
  return geometry;
}

}  // namespace diskcat::drive::flux
