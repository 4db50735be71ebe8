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
#include "catalogue/entry_shape.h"

namespace diskcat::catalogue {

struct DisketteTally {
  std::uint64_t files = 0, directories = 0;  // "." and ".." are not counted
  std::uint64_t bytes_of_entries = 0;
  std::optional<std::uint64_t> summary_bytes, free_bytes;

  std::uint64_t bytes() const { return summary_bytes.value_or(bytes_of_entries); }
  // Counts one line of the diskette (a line after its volume line).
  void Take(const CatalogueLine& line);
  // The same for an entry line whose shape HasEntryShape has checked, without parsing it whole.
  // Inline: a tally of a catalogue takes nearly every line through it.
  void TakeShapedEntry(std::string_view line) {
    const char* field = line.data() + kEntrySizeColumn;
    // The shape leaves "<DIR>" or digits, commas and leading blanks in the field.
    if (field[4] == '<') [[unlikely]] {
      const std::string_view name = line.substr(0, 8), extension = line.substr(9, 3);
      if (extension == "   " && (name == ".       " || name == "..      ")) return;
      ++directories;
      return;
    }
    ++files;
    bytes_of_entries += ShapedEntrySize(field);
  }
};

// The BYTES of a "    N file(s)    BYTES bytes" line, the FREE of a "   FREE bytes free" line.
std::optional<std::uint64_t> SummaryBytesOf(std::string_view line);
std::optional<std::uint64_t> FreeBytesOf(std::string_view line);

}  // namespace diskcat::catalogue
