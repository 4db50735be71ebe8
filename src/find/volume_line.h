#pragma once
// One line of diskcat-find --volumes: a diskette with what it holds in all, in the chosen format.

#include <optional>
#include <string>
#include <string_view>

#include "catalogue/diskette_tally.h"
#include "find/dos_wildcard.h"
#include "find/find_options.h"

namespace diskcat::find {

// How the lines of one catalogue are written, and which of its diskettes are.
struct VolumeLineStyle {
  HitFormat format = HitFormat::kAligned;
  bool with_catalogue = false;  // several catalogues: each line names its own
  std::string_view catalogue;   // as shown
  const DosWildcard* volume_pattern = nullptr;  // only diskettes whose name matches; null: all
};

// The heading the lines of `format` start with ("" for JSON).
std::string VolumeListHeader(HitFormat format);

// Appends the line of the diskette named `volume` (code page 437) unless the pattern leaves it
// out; returns whether it was written.
bool AppendVolumeLine(const VolumeLineStyle& style, std::string_view volume, const catalogue::DisketteTally& tally,
                      std::string& out);

}  // namespace diskcat::find
