#pragma once
// What one range of a catalogue file holds for diskcat-find --volumes. Ranges are tallied side
// by side on several processors and taken in file order. A range may start inside a diskette and
// end inside another: what its lines before its first volume line add belongs to the diskette
// before it, and its last diskette may go on in the next range; the diskettes in between are
// written out on the range's own thread.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/diskette_tally.h"
#include "find/volume_line.h"
#include "posix/error.h"

namespace diskcat::find {

// Part of one diskette's tally; its summary and free-bytes lines override what came before them.
struct TallyPart {
  catalogue::DisketteTally tally;
  bool summary_seen = false, free_seen = false;

  void Take(const catalogue::CatalogueLine& line);
  // Adds this part to the tally of the lines before it.
  void AddTo(catalogue::DisketteTally& whole) const;
};

struct RangeTallies {
  enum class Kind : std::uint8_t {
    kOrphan,      // the range's first non-empty line before its first volume line
    kUnreadable,  // a line that is none of a catalogue's
    kBinary,      // a line that held NUL bytes: the range was not read further
  };
  struct Event {
    Kind kind;
    std::uint64_t line;  // 1-based within the range
    // How many of the range's volume lines came before it (a binary line's diskette is left out).
    std::uint64_t volumes_before;
  };

  TallyPart lead;             // the lines before the first volume line
  std::uint64_t volumes = 0;  // volume lines in the range
  std::string written;        // the lines of the diskettes between the first and the last volume line
  bool wrote_any = false;     // one of them passed the volume pattern
  std::string last_volume;    // the last volume line's name (code page 437)
  TallyPart last;             // what the range holds of that diskette
  std::vector<Event> events;
  std::uint64_t lines = 0;
  bool ctrl_z = false;  // a Ctrl-Z ended the file inside this range
  posix::Error read_error;  // a failed read after `lines` lines
};

// Tallies bytes [start, end) of the regular file `fd` (whole lines, as SafeLineStart cuts them).
RangeTallies TallyRange(int fd, std::uint64_t start, std::uint64_t end, const VolumeLineStyle& style);

}  // namespace diskcat::find
