#include "drive/fat/cp437.h"

#include <gtest/gtest.h>

namespace diskcat::fat {
namespace {

TEST(Cp437FromUcs2Test, LongNameCharactersBecomeCodePageBytes) {
  const struct {
    std::uint16_t ucs2;
    char cp437;
  } cases[] = {
      {'A', 'A'},           {'~', '~'},           {0x00C7, '\x80'},  // first of the upper half
      {0x00E9, '\x82'},     {0x00DF, '\xE1'},     {0x2591, '\xB0'},
      {0x00A0, '\xFF'},     {0x4E2D, '_'},        {0x00C0, '_'},     // not in code page 437
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437FromUcs2({c.ucs2}), std::string(1, c.cp437)) << std::hex << c.ucs2;
  EXPECT_EQ(Cp437FromUcs2({'c', 'a', 'f', 0x00E9}), "caf\x82");
}

TEST(Cp437FromUcs2Test, ControlCodesNeverReachTheListing) {
  // Below 20h, and the characters whose code page 437 glyphs sit at control codes (such as U+263A
  // at 01h and U+2190 at 1Bh), all become '_'.
  for (std::uint16_t c : {0x01, 0x09, 0x0A, 0x0D, 0x1A, 0x1B, 0x1F, 0x263A, 0x2190, 0x25BA}) {
    EXPECT_EQ(Cp437FromUcs2({'a', c, 'b'}), "a_b") << std::hex << c;
  }
  EXPECT_EQ(Cp437FromUcs2({' ', 0x7F}), " \x7F");
}

}  // namespace
}  // namespace diskcat::fat
