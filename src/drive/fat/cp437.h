#pragma once
// Long names are stored as UCS-2; the listing shows them in the diskette's code page, 437.

#include <cstdint>
#include <string>
#include <vector>

namespace diskcat::fat {

// A character that code page 437 lacks, or a control code (below 20h), becomes '_'.
std::string Cp437FromUcs2(const std::vector<std::uint16_t>& text);

}  // namespace diskcat::fat
