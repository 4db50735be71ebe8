#pragma once
// A 128-bit digest of a block's lines, taken over the whole buffer eight bytes at a step: a scan
// takes one for every block it reads or lists, so it must cost little beside the listing itself.

#include <string>
#include <string_view>

namespace diskcat::scan {

// The 16 bytes of the digest of `bytes`.
std::string BodyDigestOf(std::string_view bytes);

}  // namespace diskcat::scan
