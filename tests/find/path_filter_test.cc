/*
 * Checks how a path pattern is cut into directory parts and a name, and which directory paths a
 * filter keeps when built from such parts, from a path to search under, or from both. The tests
 * walk tables of cases, and a failing case prints its pattern or path. A missing directory list
 * and an empty one differ: the first sets no condition, the second accepts the root alone.
 */
#include "find/path_filter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace diskcat::find;

namespace diskcat {
namespace {

using Parts = std::vector<std::string>;

TEST(SplitPathPattern, TheNameIsThePartAfterTheLastBackslash) {
  const struct {
    const char* pattern;
    const char* name;
    // nullopt when the pattern has no separator, so the drive in a:README gives no list; an empty
    // list when the only separator leads, as in \README.
    std::optional<Parts> directories;
  } cases[] = {
      {"*.TXT", "*.TXT", std::nullopt},
      {"SRC\\LIB\\*.C", "*.C", Parts{"SRC", "LIB"}},
      {"src/lib/*.c", "*.c", Parts{"src", "lib"}},
      {"\\README", "README", Parts{}},
      {"A:\\SRC\\", "*", Parts{"SRC"}},
      {"a:README", "README", std::nullopt},
      {"*\\*", "*", Parts{"*"}},
      {"\\", "*", Parts{}},
  };
  for (const auto& c : cases) {
    const SplitPattern split = SplitPathPattern(c.pattern);
    EXPECT_EQ(c.name, split.name) << c.pattern;
    EXPECT_EQ(c.directories, split.directories) << c.pattern;
  }
}

TEST(PathFilter, APathPatternNamesEveryDirectoryOneForOne) {
  const PathFilter filter(Parts{"SRC", "L*"}, std::nullopt);
  const struct {
    const char* path;
    bool kept;
  } cases[] = {{"SRC\\LIB", true},   {"src\\lib", true},      {"SRC\\LIB\\OLD", false}, {"SRC", false},
               {"", false},          {"SRCX\\LIB", false},    {"SRC\\L", true},         {"SRC\\X\\LIB", false}};
  for (const auto& c : cases) EXPECT_EQ(c.kept, filter.Keeps(c.path)) << c.path;
  EXPECT_TRUE(PathFilter(Parts{}, std::nullopt).Keeps(""));
  EXPECT_FALSE(PathFilter(Parts{}, std::nullopt).Keeps("SRC"));
}

TEST(PathFilter, UnderKeepsThePathAndEverythingBelowIt) {
  // Slash direction, case and outer separators make no difference here. Whole parts are compared,
  // so SRC\LIBRARY stays out although it begins with SRC\LIB.
  const PathFilter filter(std::nullopt, std::string("/src/LIB/"));
  const struct {
    const char* path;
    bool kept;
  } cases[] = {{"SRC\\LIB", true}, {"SRC\\LIB\\OLD\\X", true}, {"SRC", false}, {"", false}, {"SRC\\LIBRARY", false}};
  for (const auto& c : cases) EXPECT_EQ(c.kept, filter.Keeps(c.path)) << c.path;
  EXPECT_TRUE(PathFilter(std::nullopt, std::string("\\")).KeepsAll());
  EXPECT_TRUE(PathFilter(std::nullopt, std::nullopt).KeepsAll());
  // Both at once: the pattern's directories, and below PATH.
  const PathFilter both(Parts{"*", "LIB"}, std::string("DOCS"));
  EXPECT_TRUE(both.Keeps("DOCS\\LIB"));
  EXPECT_FALSE(both.Keeps("SRC\\LIB"));
}

}  // namespace
}  // namespace diskcat
