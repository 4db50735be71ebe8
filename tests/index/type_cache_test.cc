/*
 * Checks that TypeCache tells a digest it does not hold (null) from one kept without a type.
 */
#include "index/type_cache.h"

#include <gtest/gtest.h>

namespace diskcat::index {
namespace {

TEST(TypeCacheTest, KeepsTypesByDigestAndStartsAfreshWhenFull) {
  TypeCache cache;
  EXPECT_EQ(cache.Find("aa"), nullptr);
  cache.Keep("aa", "ASCII text");
  cache.Keep("bb", std::nullopt);
  ASSERT_NE(cache.Find("aa"), nullptr);
  EXPECT_EQ(*cache.Find("aa"), "ASCII text");
  ASSERT_NE(cache.Find("bb"), nullptr);
  EXPECT_FALSE(cache.Find("bb")->has_value());
  // Two entries are in already, so counting from 2 fills the cache exactly; the next Keep empties
  // it first.
  for (std::size_t i = 2; i < TypeCache::kMostEntries; ++i) cache.Keep(std::to_string(i), "data");
  ASSERT_NE(cache.Find("aa"), nullptr);
  cache.Keep("one more", "data");
  EXPECT_EQ(cache.Find("aa"), nullptr);
  EXPECT_NE(cache.Find("one more"), nullptr);
}

}  // namespace
}  // namespace diskcat::index
