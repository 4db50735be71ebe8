#pragma once
// What a search of a catalogue and its list of volumes share: how the catalogue is cut for the
// threads, and the exit statuses grep's users expect.

#include <cstdint>

namespace diskcat::find {

inline constexpr int kFound = 0, kNotFound = 1, kTrouble = 2;
// Each range is large enough to be worth handing to a thread.
inline constexpr std::uint64_t kRangeBytes = 4 << 20;

}  // namespace diskcat::find
