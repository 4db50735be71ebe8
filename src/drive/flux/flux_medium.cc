/*
 * Serves byte reads from a flux capture as if it were a plain sector image. The constructor
 * settles the geometry, which sizes the track table and places every later sector number. A read
 * is split into sectors, and each is looked up in its track, decoded on first use and then kept.
 * The geometry search and track decoding share scratch_, so calls must not overlap.
 */
#include "drive/flux/flux_medium.h"

#include <algorithm>
#include <cstring>

#include "drive/drive_error.h"

namespace diskcat::drive::flux {

FluxMedium::FluxMedium(std::unique_ptr<FluxCapture> capture) : capture_(std::move(capture)) {
  std::vector<DecodedTrack> decoded;
  std::optional<FluxGeometry> geometry = FindGeometry(*capture_, decoded, scratch_);
  if (!geometry || geometry->Sectors() == 0) throw DriveError(DriveFault::kGeneralFailure);
  geometry_ = *geometry;
  tracks_.resize(std::size_t{geometry_.cylinders} * geometry_.heads);
  for (DecodedTrack& track : decoded) {
    // Decoded tracks carry physical cylinders, the table logical ones. At step 2 with two heads,
    // physical cylinder 2, head 0 goes to slot 2 / 2 * 2 + 0 = 2, while physical cylinder 1 is
    // dropped.
    if (track.cylinder % geometry_.step != 0 || track.head >= geometry_.heads) continue;
    const std::size_t at = std::size_t{track.cylinder / geometry_.step} * geometry_.heads + track.head;
    if (at < tracks_.size() && !tracks_[at]) tracks_[at] = std::move(track.sectors);
  }
}

const TrackSectors& FluxMedium::Track(unsigned cylinder, unsigned head) {
  // The table keeps its size after construction and a filled slot is never replaced, so references
  // handed out earlier survive the decoding of other tracks.
  std::optional<TrackSectors>& slot = tracks_[std::size_t{cylinder} * geometry_.heads + head];
  if (slot) return *slot;
  // Once every sector of the track has read well, the revolutions left have nothing to add.
  const FluxGeometry& g = geometry_;
  const EnoughFound enough = [&g, cylinder](const TrackSectors& found) {
    for (std::uint32_t n = 0; n < g.sectors_per_track; ++n) {
      const auto number = static_cast<std::uint8_t>(g.first_sector + n);
      const FoundSector* on_head_0 = found.Find({static_cast<std::uint8_t>(cylinder), 0, number, g.size_code});
      const FoundSector* on_head_1 = found.Find({static_cast<std::uint8_t>(cylinder), 1, number, g.size_code});
      if (!(on_head_0 && on_head_0->good) && !(on_head_1 && on_head_1->good)) return false;
    }
    return true;
  };
  TrackDecoder decoder(g.timing);
  DecodeRevolutions(*capture_, cylinder * g.step, head, 0, decoder, enough, scratch_);
  slot = std::move(decoder.found());
  return *slot;
}

std::span<const std::uint8_t> FluxMedium::SectorData(std::uint64_t sector) {
  const std::uint64_t per_cylinder = std::uint64_t{geometry_.heads} * geometry_.sectors_per_track;
  // With 2 heads and 9 sectors from number 1, sector 25 is cylinder 25 / 18 = 1, head 7 / 9 = 0,
  // number 1 + 7 = 8.
  const unsigned cylinder = static_cast<unsigned>(sector / per_cylinder);
  const unsigned head = static_cast<unsigned>(sector % per_cylinder / geometry_.sectors_per_track);
  const std::uint32_t number = geometry_.first_sector + static_cast<std::uint32_t>(sector % geometry_.sectors_per_track);
  const TrackSectors& track = Track(cylinder, head);
  // The head an ID names is not checked: a controller is told which head to expect, and PC
  // diskettes name the head they are on, but some formatters wrote 0 on both.
  const FoundSector* found = nullptr;
  for (const FoundSector& candidate : track.sectors()) {
    if (candidate.id.cylinder != cylinder || candidate.id.number != number || candidate.id.size_code != geometry_.size_code) continue;
    // A good copy beats a bad one; between equals, the one naming this head wins.
    if (!found || (candidate.good && !found->good) || (candidate.good == found->good && candidate.id.head == head)) found = &candidate;
  }
  if (!found) throw DriveError(DriveFault::kSectorNotFound);
  if (!found->good) throw DriveError(DriveFault::kDataError);
  return found->data;
}

void FluxMedium::ReadChecked(std::uint64_t offset, std::vector<std::uint8_t>& out) {
  const std::uint64_t size = geometry_.SectorBytes();
  // Needs a non-empty `out`. At 512-byte sectors, 1000 bytes from offset 700 span sectors 1 to 3
  // and are copied as 324, 512 and 164.
  const std::uint64_t first = offset / size, last = (offset + out.size() - 1) / size;
  // Every sector is read before any byte is copied: a read either has all its sectors or fails.
  std::vector<std::span<const std::uint8_t>> sectors;
  for (std::uint64_t n = first; n <= last; ++n) sectors.push_back(SectorData(n));
  std::size_t to = 0;
  for (std::uint64_t n = first; n <= last; ++n) {
    const std::uint64_t from = n == first ? offset - n * size : 0;
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(size - from, out.size() - to));
    std::memcpy(out.data() + to, sectors[n - first].data() + from, length);
    to += length;
  }
}

}  // namespace diskcat::drive::flux
