#pragma once
// Follows a terminal's output byte by byte and keeps the last line that held something: the
// message an interpreter leaves when a command fails.

#include <string>
#include <string_view>

namespace diskcat::shell {

class LastLine {
 public:
  void Follow(std::string_view bytes);
  // The last non-empty line, without its CR or LF; the line still being written counts.
  std::string Text() const { return current_.empty() ? last_ : current_; }
  void Clear();

 private:
  std::string last_;
  std::string current_;
};

}  // namespace diskcat::shell
