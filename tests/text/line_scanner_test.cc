#include "text/line_scanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace diskcat {
namespace {

std::size_t Find(const std::string& text) {
  return text::FindLineControl(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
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

std::string Taken(const text::PlainLines& scan) {
  return std::to_string(scan.stop) + (scan.found ? " found" : "") +
         (scan.took_lines ? " last " + std::to_string(scan.last_start) + "+" + std::to_string(scan.last_length) : "");
}

// Machines without the wider instructions take the baseline scan: it must give the same answers.
TEST(LineScannerTest, TheBaselineScanAgreesWithTheWiderOne) {
  std::mt19937 generator(7);
  const char alphabet[] = {'a', 'b', '\r', '\r', '\n', '\0', '\x1a'};
  for (int round = 0; round < 200; ++round) {
    std::vector<std::uint8_t> buffer(4096 + 64);
    const std::size_t fill = 64 + generator() % 4096;
    const unsigned rare_one_in = round % 2 == 0 ? 5 : 300;
    for (std::size_t i = 0; i < fill; ++i) {
      const unsigned pick = generator() % rare_one_in;
      buffer[i] = pick == 0 ? alphabet[generator() % sizeof(alphabet)] : pick % 3 == 0 ? '\r' : pick % 2 ? 'a' : 'b';
    }
    for (const char* text : {"", "a", "ab", "aaaa", "b\nb"}) {
      const std::size_t from = generator() % fill;
      EXPECT_EQ(Taken(text::ScanPlainLinesBaseline(buffer.data(), from, fill, text)),
                Taken(text::ScanPlainLines(buffer.data(), from, fill, text)))
          << "round " << round << ", from " << from << ", text " << text;
    }
  }
}

}  // namespace
}  // namespace diskcat
