#include "services/line_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace diskcat {
namespace {

std::size_t Find(const std::string& text) {
  return FindLineControl(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(LineScannerTest, StopsOnlyAtTheFourLineControlBytesWhereverTheyStand) {
  for (int code = 0; code < 256; ++code) {
    const bool control = code == 13 || code == 10 || code == 0 || code == 26;
    // Positions inside the first block, on a block edge and in the byte-wise tail.
    for (std::size_t at : {0u, 5u, 15u, 16u, 31u, 40u}) {
      std::string text(41, 'x');
      text[at] = static_cast<char>(code);
      EXPECT_EQ(Find(text), control ? at : text.size()) << "code " << code << " at " << at;
    }
  }
}

TEST(LineScannerTest, OtherLowBytesBeforeALineEndDoNotHideIt) {
  // Tab, escape and the glyph codes share a block with the line end they come before.
  EXPECT_EQ(Find(std::string("a\tb\x1b" "c\x01\x1f") + "\r\n"), 7u);
  EXPECT_EQ(Find(std::string(20, '\t') + "\x1a"), 20u);
  EXPECT_EQ(Find(std::string(33, '\x1b')), 33u);
}

}  // namespace
}  // namespace diskcat
