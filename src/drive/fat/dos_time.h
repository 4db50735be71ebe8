#pragma once
// Dates and times as a FAT directory entry packs them: local time, two-second steps, 1980 to 2107.

#include <cstdint>
#include <ctime>

namespace diskcat::fat {

struct DosTimestamp {
  std::uint16_t date = 0;  // year-1980 in bits 15-9, month 8-5, day 4-0
  std::uint16_t time = 0;  // hour 15-11, minute 10-5, seconds/2 4-0
};

// `when` in the local time zone. A time before 1980 gives 1980-01-01 00:00:00 and one after 2107
// gives 2107-12-31 23:59:58, the ends of what an entry can hold.
DosTimestamp DosTimestampOf(std::time_t when);

}  // namespace diskcat::fat
