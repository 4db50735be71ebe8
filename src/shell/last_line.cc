#include "shell/last_line.h"

namespace diskcat::shell {
namespace {

constexpr char kBackspace = 8;
constexpr char kLineFeed = 10;
constexpr char kReturn = 13;
// A line longer than any screen row is kept only up to here.
constexpr std::size_t kLongestKept = 256;

}  // namespace

void LastLine::Follow(std::string_view bytes) {
  for (char c : bytes) {
    if (c == kReturn || c == kLineFeed) {
      if (!current_.empty()) last_ = std::move(current_);
      current_.clear();
    } else if (c == kBackspace) {
      // An echoed erase ("\b \b") leaves the line as the operator saw it.
      if (!current_.empty()) current_.pop_back();
    } else if (current_.size() < kLongestKept) {
      current_ += c;
    }
  }
}

void LastLine::Clear() {
  last_.clear();
  current_.clear();
}

}  // namespace diskcat::shell
