#pragma once
// The image formats libdsk decodes, each told by its magic bytes.

#include "drive/image_format.h"

namespace diskcat::drive {

extern const ImageFormat kCopyQmImage;          // "CQ" 14h
extern const ImageFormat kCpcDskImage;          // "MV - CPC"
extern const ImageFormat kExtendedCpcDskImage;  // "EXTENDED CPC DSK"

}  // namespace diskcat::drive
