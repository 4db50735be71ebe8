#pragma once
// Appending files to a file in place, all or nothing.

#include <string>
#include <string_view>
#include <vector>

namespace diskcat::catalogue {

inline constexpr char kEndOfFileMark = 26;  // Ctrl-Z

// Appends the sources to `dest` without reading or rewriting what `dest` already holds, so the
// time taken does not grow with its size. A Ctrl-Z that ends `dest` is dropped first. On any
// failure `dest` is left exactly as it was. Returns 0 or the errno of the failure.
int AppendInPlace(const std::string& dest, const std::vector<std::string>& sources);
// The same with bytes held in memory as the one source.
int AppendBytesInPlace(const std::string& dest, std::string_view bytes);

}  // namespace diskcat::catalogue
