#pragma once
// A SHA-256 of every sector of a diskette as drive A: reads it, so that the same diskette gives
// the same digest in any container (a raw image, gzip, ImageDisk, a member of an archive).

#include <optional>
#include <string>
#include <string_view>

#include "drive/medium.h"
#include "index/diskette_record.h"

namespace diskcat::scan {

// The 32 bytes of the digest. Throws DriveError when a sector cannot be read.
std::string SectorDigest(drive::Medium& medium);
// The digest of the image file at `path`, opened as drive A: opens it; none when it cannot be read.
std::optional<std::string> SectorDigestOfFile(const std::string& path);
// The digest SectorDigest gives, taken from what the index read of the same medium in its one pass
// over every sector; none when a sector could not be read, as SectorDigest would have thrown.
std::optional<std::string> SectorDigestOfRecord(const index::DisketteRecord& record);
// The digest from the hexadecimal SHA-256 the index keeps; none when it is not one.
std::optional<std::string> SectorDigestOfHex(std::string_view hex);

}  // namespace diskcat::scan
