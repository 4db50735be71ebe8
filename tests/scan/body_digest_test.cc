#include "scan/body_digest.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace diskcat::scan {
namespace {

TEST(BodyDigestTest, TheSameBytesGiveTheSameSixteenBytes) {
  const std::string body = "GAME     EXE    12345 01-02-93  10:00a\r\n";
  EXPECT_EQ(BodyDigestOf(body).size(), 16u);
  EXPECT_EQ(BodyDigestOf(body), BodyDigestOf(std::string(body)));
}

// Bodies that differ in one byte anywhere, in their length alone, or by trailing zero bytes (which
// the last, short step pads with) all differ.
TEST(BodyDigestTest, EveryChangeOfOneByteOrOfTheLengthChangesTheDigest) {
  std::set<std::string> seen;
  std::size_t made = 0;
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string base(length, 'x');
    seen.insert(BodyDigestOf(base));
    seen.insert(BodyDigestOf(std::string(length, '\0')));
    made += 2;
    for (std::size_t at = 0; at < length; ++at) {
      std::string changed = base;
      changed[at] = 'y';
      seen.insert(BodyDigestOf(changed));
      ++made;
    }
  }
  EXPECT_EQ(seen.size(), made - 1);  // the empty body is counted twice
}

}  // namespace
}  // namespace diskcat::scan
