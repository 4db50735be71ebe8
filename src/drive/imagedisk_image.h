#pragma once
// ImageDisk (.IMD) images: a text header ended by 1Ah, then each track recorded with its sector
// numbers and each sector as data, one fill byte (compressed), or nothing (unavailable), some of
// them flagged as read with a data error.

#include <cstdint>
#include <vector>

#include "drive/decoded_image.h"
#include "drive/image_format.h"

namespace diskcat::drive {

// The format's entry in the table: a file that starts with "IMD ".
extern const ImageFormat kImageDiskImage;

// The sectors in raw order. Sectors the image marks unavailable, or that it never records, are
// kMissing; those recorded with a data error keep their bytes and are kDataError. A file cut
// short keeps the sectors recorded before the cut. Throws DriveError(kGeneralFailure) for a file
// that is no ImageDisk image, is damaged, records no sector, or stands for more than
// kMaxImageBytes.
// The sectors point into `file`, which the image keeps.
DecodedImage DecodeImageDisk(std::vector<std::uint8_t> file);

}  // namespace diskcat::drive
