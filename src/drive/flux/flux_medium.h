#pragma once
// Drive A: holding a flux capture: its sectors, decoded track by track when first read, so that
// a listing decodes only the tracks that hold what it lists. A sector whose data passed its CRC in
// some revolution reads as written; one whose data failed in every revolution is a data error;
// one never found is a sector not found. Read-only.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "drive/flux/flux_capture.h"
#include "drive/flux/flux_geometry.h"
#include "drive/medium.h"

namespace diskcat::drive::flux {

class FluxMedium : public Medium {
 public:
  // Decodes the first tracks for the geometry. Throws DriveError(kGeneralFailure) when the
  // capture holds no sector there.
  explicit FluxMedium(std::unique_ptr<FluxCapture> capture);
  std::uint64_t Size() const override { return geometry_.Sectors() * geometry_.SectorBytes(); }
  const FluxGeometry& geometry() const { return geometry_; }

 protected:
  void ReadChecked(std::uint64_t offset, std::vector<std::uint8_t>& out) override;

 private:
  const TrackSectors& Track(unsigned cylinder, unsigned head);
  // The sector's data; throws the fault it reads with.
  std::span<const std::uint8_t> SectorData(std::uint64_t sector);

  std::unique_ptr<FluxCapture> capture_;
  FluxGeometry geometry_;
  std::vector<std::optional<TrackSectors>> tracks_;  // by logical cylinder * heads + head
  std::vector<std::uint32_t> scratch_;               // a revolution's intervals, reused
};

}  // namespace diskcat::drive::flux
