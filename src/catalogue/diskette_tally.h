#pragma once
// What one diskette of a catalogue holds in all: its files and directories counted from its entry
// lines, its bytes in files and bytes free from its summary lines. A listing of a whole tree ends
// with the totals of all its directories, so the last summary line of a diskette is the one that
// counts; a diskette whose listing lost its summary line has the sum of its entries' sizes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/catalogue_reader.h"

namespace diskcat::catalogue {

struct DisketteTally {
  std::uint64_t files = 0, directories = 0;  // "." and ".." are not counted
  std::uint64_t bytes_of_entries = 0;
  std::optional<std::uint64_t> summary_bytes, free_bytes;

  std::uint64_t bytes() const { return summary_bytes.value_or(bytes_of_entries); }
  // Counts one line of the diskette (a line after its volume line).
  void Take(const CatalogueLine& line);
  // The same for an entry line whose shape HasEntryShape has checked, without parsing it whole.
  void TakeShapedEntry(std::string_view line);
};

// The BYTES of a "    N file(s)    BYTES bytes" line, the FREE of a "   FREE bytes free" line.
std::optional<std::uint64_t> SummaryBytesOf(std::string_view line);
std::optional<std::uint64_t> FreeBytesOf(std::string_view line);

}  // namespace diskcat::catalogue
