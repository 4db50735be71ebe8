/*
 * Checks how SectorRanges writes a sector list as text: sorted, doubles dropped and neighbours
 * joined, so 9, 3, 2, 3, 10 gives 2-3,9-10.
 */
#include "index/diskette_record.h"

#include <gtest/gtest.h>

namespace diskcat::index {
namespace {

TEST(SectorRangesTest, RunsJoinedSortedAndOnce) {
  const struct {
    std::vector<std::uint64_t> sectors;
    const char* ranges;
  } cases[] = {
      {{}, ""},
      {{7}, "7"},
      {{1, 2, 3, 7}, "1-3,7"},
      {{9, 3, 2, 3, 10}, "2-3,9-10"},
      {{2879, 2880}, "2879-2880"},
  };
  for (const auto& c : cases) EXPECT_EQ(SectorRanges(c.sectors), c.ranges);
}

}  // namespace
}  // namespace diskcat::index
