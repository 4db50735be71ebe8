// The directory and the name of a path, as the files written beside another file need them.

#include "posix/path_parts.h"

#include <gtest/gtest.h>

namespace diskcat::posix {
namespace {

TEST(PathPartsTest, DirectoryAndNameOfEachShapeOfPath) {
  struct {
    const char* path;
    const char* directory;
    const char* name;
  } const cases[] = {
      {"MASTER.CAT", ".", "MASTER.CAT"},
      {"cats/MASTER.CAT", "cats", "MASTER.CAT"},
      {"/MASTER.CAT", "/", "MASTER.CAT"},
      {"/home/cats/old/1995.cat", "/home/cats/old", "1995.cat"},
      {"./dirz.udt", ".", "dirz.udt"},
      {"cats/", "cats", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DirectoryOf(c.path), c.directory) << c.path;
    EXPECT_EQ(BaseNameOf(c.path), c.name) << c.path;
  }
}

}  // namespace
}  // namespace diskcat::posix
