#pragma once
// What one range of a catalogue file holds for a search: the lines that matter, in order, with
// line numbers counted from the range's start. Ranges are searched side by side on several
// processors; the findings are then taken in file order, where the diskette and subdirectory of
// each line become known (a range may start inside a diskette).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_reader.h"
#include "find/dos_wildcard.h"
#include "posix/error.h"

namespace diskcat::find {

struct RangeFindings {
  enum class Kind : std::uint8_t {
    kOrphan,      // the range's first non-empty line before its first volume line
    kVolume,      // a volume line (text kept)
    kHeading,     // a " Directory of A:\PATH" line (text kept)
    kHit,         // an entry whose name matches (text kept)
    kUnreadable,  // a line that is none of a catalogue's
    kBinary,      // a line that held NUL bytes: the range was not read further
  };
  struct Event {
    Kind kind;
    std::uint64_t line;  // 1-based within the range
    std::uint32_t offset, length;  // of the text in `texts`
  };

  std::string_view TextOf(const Event& event) const { return std::string_view(texts).substr(event.offset, event.length); }

  std::vector<Event> events;
  std::string texts;
  std::uint64_t lines = 0;
  bool ctrl_z = false;    // a Ctrl-Z ended the file inside this range
  posix::Error read_error;  // a failed read after `lines` lines
};

// Whether an entry is a hit: its NAME.EXT or its long name matches; "." and ".." never are.
bool EntryMatches(const DosWildcard& pattern, const catalogue::EntryFields& entry);

// The length of the plain entry line at the start of `ahead`: its bytes hold no CR, LF, NUL or
// Ctrl-Z, CR LF ends it, and it has an entry's shape. 0 when the line is anything else, or when
// too little is buffered to tell at once; the line reader then takes it by the general rules.
std::size_t PlainEntryLength(std::string_view ahead);

// Searches bytes [start, end) of the regular file `fd` (whole lines, as SafeLineStart cuts them).
RangeFindings SearchRange(int fd, std::uint64_t start, std::uint64_t end, const DosWildcard& pattern);

}  // namespace diskcat::find
