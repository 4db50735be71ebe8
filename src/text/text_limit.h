#pragma once

#include <cstddef>

namespace diskcat::text {

// The longest text the system holds; a longer one fails with error 14 "Out of string space".
constexpr std::size_t kLongestText = 32767;

}  // namespace diskcat::text
