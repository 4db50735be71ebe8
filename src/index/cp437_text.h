#pragma once
// Names as a diskette stores them (code page 437) in the UTF-8 that users query the index in.

#include <string>
#include <string_view>

namespace diskcat::index {

// Each byte as the character code page 437 gives it; ASCII stays as it is.
std::string Cp437ToUtf8(std::string_view cp437);

}  // namespace diskcat::index
