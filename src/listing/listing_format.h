#pragma once
// The text of `dir A:` in DOS form. Every line ends with CR LF.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drive/fat/directory_entry.h"
#include "drive/fat/root_directory.h"

namespace diskcat::listing {

// 1234567 -> "1,234,567".
std::string GroupThousands(std::uint64_t value);
// Right-aligns `text` in `width` columns; wider text is left as it is.
std::string RightAlign(const std::string& text, std::size_t width);
// Packed date -> "MM-DD-YY"; packed time -> "h:mm" + a/p, right-aligned in 6 columns.
std::string FormatDate(std::uint16_t packed);
std::string FormatTime(std::uint16_t packed);

// Bytes of a diskette as they may stand in a listing line: NUL, LF, CR and Ctrl-Z, which would
// end or split a line of a text file, become '_'; every other byte stays.
std::string LineSafe(std::string_view bytes);

// " Volume in drive A is NAME" or " Volume in drive A has no label", without line end.
std::string VolumeLine(const std::optional<std::string>& label);
// " Volume Serial Number is 2EA0-8AF6", without line end.
std::string SerialLine(std::uint32_t serial);
// " Directory of A:\" and the path's components joined by '\', without line end.
std::string DirectoryLine(const std::vector<std::string>& path);
// One entry line, without line end.
std::string EntryLine(const fat::DirectoryEntry& entry);
// Whether DOS shows the entry in a listing.
bool IsListed(const fat::DirectoryEntry& entry, fat::Shown shown = fat::Shown::kVisible);

// What the listed entries of one or more directories add up to.
struct ListedTotals {
  std::uint64_t count = 0;
  std::uint64_t bytes = 0;
  void Add(const ListedTotals& other) {
    count += other.count;
    bytes += other.bytes;
  }
};

// The empty line, the volume, serial number and root directory lines, and the empty line after them.
std::string ListingHeading(const std::optional<std::string>& label, std::optional<std::uint32_t> serial);
// The lines of the listed entries, each with its line end; `totals` gets what they add up to.
std::string EntryLines(const std::vector<fat::DirectoryEntry>& entries, ListedTotals& totals,
                       fat::Shown shown = fat::Shown::kVisible);
// "        3 file(s)          1,240 bytes" with its line end.
std::string CountLine(const ListedTotals& totals);
// 23 blanks, the free bytes and " bytes free", with its line end.
std::string FreeLine(std::uint64_t free_bytes);
inline constexpr const char* kFileNotFoundLine = "File not found\r\n";

// `dir A:`: the root directory.
std::string FormatListing(const fat::VolumeDirectory& volume, fat::Shown shown = fat::Shown::kVisible);

}  // namespace diskcat::listing
