/*
 * Builds the notice that stands in for the screen when either dimension is below the needed size.
 * The sentence is wrapped to the terminal's width first, then each line gets its own cursor move,
 * and lines past the last row are dropped.
 */
#include "terminal/size_notice.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "terminal/terminal_check.h"

namespace diskcat::terminal {
namespace {

// The words of `text` in lines of at most `width` columns; a longer word is cut.
std::vector<std::string> Wrapped(const std::string& text, int width) {
  std::vector<std::string> lines(1);
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    // The 1 is the joining space: at width 16, "This terminal is" fits exactly (13 + 1 + 2), and
    // the next word opens a new line.
    if (!lines.back().empty() && static_cast<int>(lines.back().size() + 1 + word.size()) > width) lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word.substr(0, static_cast<std::size_t>(width));
  }
  return lines;
}

}  // namespace

bool LargeEnough(TerminalSize size) { return size.rows >= kNeededRows && size.columns >= kNeededColumns; }

std::string RenderSizeNotice(TerminalSize size) {
  const std::string text = "This terminal is " + std::to_string(size.columns) + "x" + std::to_string(size.rows) +
                           ". Make it at least " + std::to_string(kNeededColumns) + "x" +
                           std::to_string(kNeededRows) + " to see diskcat's screen again.";
  std::string out = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
  // A width of 0 would cut each word to nothing.
  const std::vector<std::string> lines = Wrapped(text, std::max(size.columns, 1));
  for (int row = 1; row <= static_cast<int>(lines.size()) && row <= size.rows; ++row) {
    out += "\x1b[" + std::to_string(row) + ";1H" + lines[static_cast<std::size_t>(row - 1)];
  }
  return out;
}

}  // namespace diskcat::terminal
