#pragma once
// The memory that listing one image may take, told from its first bytes before it is listed, so
// that the images listed side by side stay within one budget whatever the number of jobs.

#include <cstdint>
#include <span>

namespace diskcat::scan {

// What all the images being listed at once may take together; one image is listed whatever it
// takes, so a scan always goes on.
inline constexpr std::uint64_t kListingMemoryBudget = 1ull << 30;

// `head` is the image's start (as far as drive::FormatStartNeeded asks) and `size` its whole size;
// `held` when its bytes are in memory already (an archive's member). A raw image is read in
// place and takes nothing; any other kind is read whole, unless held, and decoded into an image
// of up to drive::kMaxImageBytes.
std::uint64_t ListingMemory(std::span<const std::uint8_t> head, std::uint64_t size, bool held);

}  // namespace diskcat::scan
