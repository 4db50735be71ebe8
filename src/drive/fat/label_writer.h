#pragma once
// Writes a volume's label as DOS's LABEL does: the root directory's label entry (replaced where it
// is, else made in the first free root record) and, when the boot sector has an extended
// parameter block, its label field; removing the label frees the entry and sets the field to
// "NO NAME". Everything is synced before the call returns.

#include <stdexcept>
#include <string_view>

#include "drive/fat/dos_time.h"
#include "drive/medium.h"

namespace diskcat::fat {

// The root directory has no free record for a label entry. Nothing was written.
class RootDirectoryFull : public std::runtime_error {
 public:
  RootDirectoryFull() : std::runtime_error("Volume label not written: root directory full") {}
};

// `label` is up to 11 code page 437 bytes that the caller has checked a label may hold, written
// exactly as given; empty removes the label. `when` is the time the entry records. The volume is
// read afresh from `medium`. Throws DriveError (a failed read or write, or kGeneralFailure for a
// damaged volume, before anything is written) or RootDirectoryFull.
void WriteVolumeLabel(drive::Medium& medium, std::string_view label, DosTimestamp when);

}  // namespace diskcat::fat
