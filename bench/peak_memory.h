#pragma once
// The resident memory a benchmark adds at its peak, from /proc/self.

#include <fstream>
#include <string>

namespace diskcat::bench {

// A field of /proc/self/status, in KiB.
inline long StatusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// Writing 5 to clear_refs sets the peak resident size back to the present one, so that the peak
// afterwards is what runs next.
inline void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace diskcat::bench
