#pragma once
// CopyQM images, decoded by libdsk: a 133-byte header (the geometry, a comment's length and a
// checksum that makes its bytes sum to zero), the comment, then every sector in raw order as one
// run-length coded stream of blocks (a signed 16-bit count: that many bytes as they are, or,
// negative, one byte repeated that many times).

#include "drive/image_format.h"

namespace diskcat::drive {

// The format's entry in the table: a file that starts with "CQ" 14h. A file cut inside its
// stream keeps the sectors before the cut; those after it are missing.
extern const ImageFormat kCopyQmImage;

}  // namespace diskcat::drive
