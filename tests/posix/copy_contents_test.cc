#include "posix/copy_contents.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "posix/unique_fd.h"
#include "services/temp_directory.h"

namespace diskcat::testing {
namespace {

class CopyContentsTest : public InTemporaryDirectory {};

// An independent copy: what is written to the source afterwards never shows in the copy.
TEST_F(CopyContentsTest, CopiesEveryByteIndependently) {
  std::string big(3 << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
  for (const std::string& bytes : {std::string(), std::string("[DISK]\r\n"), big}) {
    WriteFile("from", bytes);
    const posix::UniqueFd from(::open("from", O_RDWR | O_CLOEXEC));
    const posix::UniqueFd to(::open("to", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    ASSERT_TRUE(from && to);
    ASSERT_EQ(posix::CopyContents(from.get(), to.get()), 0);
    ASSERT_EQ(::pwrite(from.get(), "X", 1, 0), 1);
    EXPECT_EQ(FileContent("to"), bytes) << bytes.size();
  }
}

}  // namespace
}  // namespace diskcat::testing
