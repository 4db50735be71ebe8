#pragma once
// The text of `dir A:` in DOS form. Every line ends with CR LF.

#include <cstdint>
#include <optional>
#include <string>

#include "cmd/fat/directory_entry.h"
#include "cmd/fat/root_directory.h"

namespace diskcat::cmd {

// 1234567 -> "1,234,567".
std::string GroupThousands(std::uint64_t value);
// Right-aligns `text` in `width` columns; wider text is left as it is.
std::string RightAlign(const std::string& text, std::size_t width);
// Packed date -> "MM-DD-YY"; packed time -> "h:mm" + a/p, right-aligned in 6 columns.
std::string FormatDate(std::uint16_t packed);
std::string FormatTime(std::uint16_t packed);

// " Volume in drive A is NAME" or " Volume in drive A has no label", without line end.
std::string VolumeLine(const std::optional<std::string>& label);
// " Volume Serial Number is 2EA0-8AF6", without line end.
std::string SerialLine(std::uint32_t serial);
// One entry line, without line end.
std::string EntryLine(const fat::DirectoryEntry& entry);
// Whether DOS shows the entry in a listing.
bool IsListed(const fat::DirectoryEntry& entry);

std::string FormatListing(const fat::VolumeDirectory& volume);

}  // namespace diskcat::cmd
