#pragma once
// CPC DSK and extended DSK images, decoded by libdsk: a 256-byte header (the tracks, the sides,
// and one size for every track, or in the extended form each track's own), then each track as a
// 256-byte Track-Info block listing its sectors and their data in that order.

#include "drive/image_format.h"

namespace diskcat::drive {

// The formats' entries in the table: a file that starts with "MV - CPC", or with
// "EXTENDED CPC DSK". A file cut inside a track keeps the sectors whose data the file holds
// before the cut; the later ones, and the tracks after it, are missing.
extern const ImageFormat kCpcDskImage;
extern const ImageFormat kExtendedCpcDskImage;

}  // namespace diskcat::drive
