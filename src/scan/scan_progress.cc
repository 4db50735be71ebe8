#include "scan/scan_progress.h"

#include <cmath>

namespace diskcat::scan {
namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
// The first images of a scan pay for its start (threads, the page cache, the first archive), so a
// rate taken from them says little: the rate and the time left wait for this much to go on.
constexpr double kSecondsBeforeEstimate = 2.0;
constexpr std::uint64_t kImagesBeforeEstimate = 20;

std::string TimeLeft(double seconds) {
  const auto whole = static_cast<long long>(std::ceil(seconds));
  if (whole < 60) return std::to_string(whole) + " s";
  if (whole < 3600) return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
  return std::to_string(whole / 3600) + " h " + std::to_string(whole % 3600 / 60) + " min";
}

}  // namespace

std::string ProgressText(std::uint64_t done, std::uint64_t total, double elapsed) {
  std::string text = std::to_string(done) + " of " + std::to_string(total) + " images";
  if (elapsed < kSecondsBeforeEstimate || done < kImagesBeforeEstimate) return text;
  const double rate = static_cast<double>(done) / elapsed;
  text += ", " + std::to_string(static_cast<long long>(std::llround(rate))) + " per second";
  if (total > done) text += ", " + TimeLeft(static_cast<double>(total - done) / rate) + " left";
  return text;
}

ScanProgress::ScanProgress(std::FILE* out, bool on_terminal)
    : out_(out), on_terminal_(on_terminal), start_(std::chrono::steady_clock::now()) {}

void ScanProgress::Show(std::uint64_t done, std::uint64_t total, bool now_anyway) {
  if (!on_terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  if (shown_ && !now_anyway && now - last_ < kRedrawEvery) return;
  last_ = now;
  shown_ = true;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  std::fprintf(out_, "\r%s\033[K", ProgressText(done, total, elapsed).c_str());
  std::fflush(out_);
}

void ScanProgress::Clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", out_);
  std::fflush(out_);
  shown_ = false;
}

}  // namespace diskcat::scan
