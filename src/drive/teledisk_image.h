#pragma once
// Teledisk (.TD0) images: a 12-byte header ("TD", or "td" when everything after it is packed by
// the advanced compression), an optional comment block, then each track as a header and its
// sectors, each sector a header and, unless the sector had no data, a data block stored as it is,
// as a repeated 2-byte pattern, or as run-length blocks. A track of 255 sectors ends the image.

#include <cstdint>
#include <vector>

#include "drive/decoded_image.h"
#include "drive/image_format.h"

namespace diskcat::drive {

// The largest diskette a Teledisk image is taken to stand for: 2.88 MB.
inline constexpr std::uint64_t kMaxTelediskDisketteBytes = 2880ull * 1024;

// The format's entry in the table: a file that starts with "TD" or "td" and a zero byte.
extern const ImageFormat kTelediskImage;

// The sectors in raw order. Sectors the image records without data, or never records, are
// kMissing; those recorded with a CRC error, or whose data fails its check, are kDataError. A file
// cut short keeps the sectors recorded before the cut. Throws DriveError(kGeneralFailure) for a
// file that is no Teledisk image, fails a header check, is damaged, records no sector, or stands
// for more than kMaxTelediskDisketteBytes.
DecodedImage DecodeTeledisk(std::vector<std::uint8_t> file);

}  // namespace diskcat::drive
