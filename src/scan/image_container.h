#pragma once
// The container form of an image as the index names it: "raw", "gzip", "ImageDisk", "Teledisk",
// "CopyQM", "CFI", "CPC DSK" or "extended CPC DSK", told by the content as the drive tells it.

#include <cstdint>
#include <string>
#include <vector>

namespace diskcat::scan {

std::string ContainerOfBytes(const std::vector<std::uint8_t>& bytes);
// "" when the file cannot be read.
std::string ContainerOfFile(const std::string& path);

}  // namespace diskcat::scan
