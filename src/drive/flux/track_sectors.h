#pragma once
// The sectors found on one track, over every revolution: each one by its ID field, with its data
// as read in the first revolution whose data CRC held, or else as read the first time.

#include <cstdint>
#include <optional>
#include <vector>

#include "drive/flux/cell_stream.h"
#include "drive/flux/flux_track.h"

namespace diskcat::drive::flux {

struct SectorId {
  std::uint8_t cylinder = 0;
  std::uint8_t head = 0;
  std::uint8_t number = 0;
  std::uint8_t size_code = 0;  // the sector holds 128 << size_code bytes
  bool operator==(const SectorId&) const = default;
};

struct FoundSector {
  SectorId id;
  bool good = false;  // its data passed the CRC in some revolution
  std::vector<std::uint8_t> data;
};

class TrackSectors {
 public:
  // Reads the ID and data fields whose marks lie in `cells` from the first not yet read; a field
  // cut off by the end of the cells is left for the next call.
  void ReadFields(const CellStream& cells, Encoding encoding);
  const std::vector<FoundSector>& sectors() const { return sectors_; }
  // Whether the cells end inside a sector: a field cut off, or an ID field whose data field has
  // not come yet. A revolution that ends so holds that sector whole only with the next.
  bool SectorOpen(const CellStream& cells) const;
  // The sector of that ID, if found.
  const FoundSector* Find(const SectorId& id) const;

 private:
  struct PendingId {
    SectorId id;
    std::uint64_t at = 0;
  };
  // False when the field runs past the cells' end.
  bool ReadField(const CellStream& cells, Encoding encoding, std::uint64_t at);
  void Keep(const SectorId& id, bool good, std::vector<std::uint8_t> data);

  std::vector<FoundSector> sectors_;
  std::size_t next_mark_ = 0;
  std::optional<PendingId> last_id_;
};

}  // namespace diskcat::drive::flux
