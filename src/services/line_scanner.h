#pragma once
// Finds the next byte that the line reader must act on: CR, LF, NUL or Ctrl-Z.

#include <cstddef>
#include <cstdint>

namespace diskcat {

// Offset of the first CR, LF, NUL or Ctrl-Z in [data, data + size), or `size` when there is none.
std::size_t FindLineControl(const std::uint8_t* data, std::size_t size);

}  // namespace diskcat
