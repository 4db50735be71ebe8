#pragma once
// The container form of an image as the index names it: the name of its format in the drive's
// table ("raw", "gzip", "ImageDisk", "Teledisk", ...), told by the content as the drive tells it.

#include <cstdint>
#include <string>
#include <vector>

namespace diskcat::scan {

std::string ContainerOfBytes(const std::vector<std::uint8_t>& bytes);
// "" when the file cannot be read.
std::string ContainerOfFile(const std::string& path);

}  // namespace diskcat::scan
