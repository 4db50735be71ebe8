#pragma once
// Raw images: the sectors one after another, as they are. The last format probed: whatever no
// other format takes is read as raw, and a file that holds no FAT volume fails as one.

#include "drive/image_format.h"

namespace diskcat::drive {

extern const ImageFormat kRawImage;

}  // namespace diskcat::drive
