// Memory files: a sealed one holds its bytes against every change.

#include "posix/memory_file.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "posix/read.h"
#include "posix/write_all.h"

namespace diskcat::posix {
namespace {

TEST(MemoryFileTest, ASealedFileCannotBeChanged) {
  UniqueFd fd = SealedMemoryFile("sealed", "abc");
  ASSERT_TRUE(fd);
  EXPECT_NE(WriteAllAt(fd.get(), "x", 0).code(), 0);
  EXPECT_NE(::ftruncate(fd.get(), 0), 0);
  char bytes[4] = {};
  EXPECT_EQ(ReadFullAt(fd.get(), bytes, 4, 0), 3);
  EXPECT_STREQ(bytes, "abc");
}

}  // namespace
}  // namespace diskcat::posix
