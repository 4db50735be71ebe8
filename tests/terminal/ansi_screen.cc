/*
 * Plays a byte stream into a grid of cells as a terminal would. Feed splits the bytes into escape
 * sequences, UTF-8 characters, control bytes and plain text, and passes them on to Sequence, Print
 * and Control. The parser's state is kept in members, so a sequence or character may be split over
 * two Feed calls. Sequence and Sgr set the cursor and the pen that Print copies into the grid, and
 * note what they don't know in unexpected_.
 */
#include "ansi_screen.h"

#include <algorithm>
#include <charconv>

#include "text/code_page_437.h"

namespace diskcat::testing {
namespace {

// An empty or unreadable field counts as 0, and even an empty string yields one element, so
// callers may read numbers[0] unchecked: "" gives {0} and "1;;5" gives {1, 0, 5}.
std::vector<int> Numbers(std::string_view parameters) {
  std::vector<int> numbers;
  std::size_t start = 0;
  while (start <= parameters.size()) {
    std::size_t end = parameters.find(';', start);
    if (end == std::string_view::npos) end = parameters.size();
    int value = 0;
    std::from_chars(parameters.data() + start, parameters.data() + end, value);
    numbers.push_back(value);
    start = end + 1;
  }
  return numbers;
}

}  // namespace

AnsiScreen::AnsiScreen(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

void AnsiScreen::Feed(std::string_view bytes) {
  for (unsigned char byte : bytes) {
    if (in_escape_) {
      sequence_ += static_cast<char>(byte);
      if (sequence_.size() == 1 && byte != '[') {
        unexpected_.push_back("ESC " + sequence_);
        in_escape_ = false;
      } else if (sequence_.size() > 1 && byte >= 0x40 && byte <= 0x7E) {
        // The size test above keeps the opening '[' (0x5B), itself in the range of final bytes,
        // from ending the sequence.
        in_escape_ = false;
        // Cuts off the '[' and the final byte: "[12;40H" is passed on as "12;40" and 'H'.
        Sequence(std::string_view(sequence_).substr(1, sequence_.size() - 2), static_cast<char>(byte));
      }
    } else if (utf8_left_ > 0) {
      // Each continuation byte adds six bits: C3 A9 starts with 3, then 3 << 6 | 0x29 gives 0xE9.
      utf8_code_point_ = utf8_code_point_ << 6 | (byte & 0x3F);
      if (--utf8_left_ == 0) Print(utf8_code_point_);
    } else if (byte >= 0xF0) {
      utf8_code_point_ = byte & 0x07, utf8_left_ = 3;
    } else if (byte >= 0xE0) {
      utf8_code_point_ = byte & 0x0F, utf8_left_ = 2;
    } else if (byte >= 0xC0) {
      utf8_code_point_ = byte & 0x1F, utf8_left_ = 1;
    } else if (byte == 0x1B) {
      in_escape_ = true;
      sequence_.clear();
    } else if (byte < 0x20 || byte == 0x7F) {
      Control(byte);
    } else {
      Print(byte);
    }
  }
}

void AnsiScreen::Print(char32_t glyph) {
  // Filling the last column only marks a wrap as due; the next glyph carries it out. The
  // bottom-right cell can thus be drawn without counting as a wrap.
  if (pending_wrap_) {
    ++wraps_;
    pending_wrap_ = false;
    column_ = 1;
    if (row_ < rows_) ++row_;
  }
  AnsiCell& cell = Cell(row_, column_);
  // The pen's own count stays 0, so the cell's count has to survive the copy.
  int writes = cell.writes;
  cell = pen_;
  cell.glyph = glyph;
  cell.writes = writes + 1;
  if (column_ == columns_) {
    pending_wrap_ = true;
  } else {
    ++column_;
  }
}

void AnsiScreen::Control(unsigned char byte) {
  if (byte == '\a') {
    ++bells_;
  } else {
    unexpected_.push_back("control " + std::to_string(byte));
  }
}

void AnsiScreen::Sequence(std::string_view parameters, char final_byte) {
  if (final_byte == 'H') {
    std::vector<int> numbers = Numbers(parameters);
    // Positions count from 1. A missing or zero number becomes 1 and a large one is clamped:
    // "99;0" on 25x80 goes to row 25, column 1.
    row_ = std::max(1, std::min(numbers[0], rows_));
    column_ = numbers.size() > 1 ? std::max(1, std::min(numbers[1], columns_)) : 1;
    pending_wrap_ = false;
  } else if (final_byte == 'J' && parameters == "2") {
    // A clear takes the pen's colours but keeps the write counts, so WrittenCells sees drawn
    // glyphs only.
    for (AnsiCell& cell : cells_) cell = AnsiCell{U' ', pen_.foreground, pen_.background, false, cell.writes};
    ++clears_;
  } else if (final_byte == 'm') {
    Sgr(parameters);
  } else if ((final_byte == 'h' || final_byte == 'l') && parameters == "?25") {
    cursor_visible_ = final_byte == 'h';
  } else {
    unexpected_.push_back("CSI " + std::string(parameters) + final_byte);
  }
}

void AnsiScreen::Sgr(std::string_view parameters) {
  for (int number : Numbers(parameters)) {
    if (number == 0) {
      pen_ = AnsiCell{};
    } else if (number == 5) {
      pen_.blink = true;
    } else if ((number >= 30 && number <= 37) || (number >= 90 && number <= 97)) {
      pen_.foreground = number;
    } else if (number >= 40 && number <= 47) {
      pen_.background = number;
    } else {
      unexpected_.push_back("SGR " + std::to_string(number));
    }
  }
}

std::string AnsiScreen::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) text += text::EncodeUtf8(At(row, column).glyph);
  return text;
}

int AnsiScreen::WrittenCells() const {
  int count = 0;
  for (const AnsiCell& cell : cells_) count += cell.writes > 0 ? 1 : 0;
  return count;
}

void AnsiScreen::ForgetWrites() {
  for (AnsiCell& cell : cells_) cell.writes = 0;
}

}  // namespace diskcat::testing
