#pragma once
// The progress line of a scan on a terminal, redrawn in place: images done of all, images per
// second, time left. Nothing is drawn when the output is no terminal.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace diskcat::scan {

class ScanProgress {
 public:
  ScanProgress(std::FILE* out, bool on_terminal);
  // Redraws the line when it last changed long enough ago (or `now_anyway`).
  void Show(std::uint64_t done, std::uint64_t total, bool now_anyway = false);
  // Takes the line away, so that other text can follow on a clean line.
  void Clear();

 private:
  std::FILE* out_;
  bool on_terminal_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, last_;
};

// "412 of 1000 images, 238 per second, 3 s left" for `elapsed` seconds so far; the rate and the
// time left only once the scan has run a few seconds over a few dozen images.
std::string ProgressText(std::uint64_t done, std::uint64_t total, double elapsed);

}  // namespace diskcat::scan
