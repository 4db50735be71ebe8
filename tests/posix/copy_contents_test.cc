#include "posix/copy_contents.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "posix/unique_fd.h"
#include "support/temp_directory.h"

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
    ASSERT_EQ(posix::CopyContents(from.get(), to.get()).code(), 0);
    ASSERT_EQ(::pwrite(from.get(), "X", 1, 0), 1);
    EXPECT_EQ(FileContent("to"), bytes) << bytes.size();
  }
}

// A range goes to where the output stands, whether the kernel copies it (a file) or it is read
// and written (a pipe), and a source shorter than the range is an error, not a short copy.
TEST_F(CopyContentsTest, CopiesARangeToWhereTheOutputStands) {
  std::string bytes(5 << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 % 251);
  WriteFile("from", bytes);
  const posix::UniqueFd from(::open("from", O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(from);
  const std::uint64_t start = 12345, end = (4 << 20) + 7;
  {
    const posix::UniqueFd to(::open("to", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    ASSERT_TRUE(to);
    ASSERT_EQ(::write(to.get(), "head", 4), 4);
    int steps = 0;
    EXPECT_EQ(posix::CopyRange(from.get(), start, end, to.get(), 1 << 20, [&] { ++steps; }).code(), 0);
    EXPECT_GE(steps, 4);
    ASSERT_EQ(::write(to.get(), "tail", 4), 4);
    EXPECT_EQ(FileContent("to"), "head" + bytes.substr(start, end - start) + "tail");
    EXPECT_EQ(posix::CopyRange(from.get(), bytes.size() - 10, bytes.size() + 10, to.get(), 1 << 20).code(), EIO);
  }
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const posix::UniqueFd read_end(pipe_ends[0]), write_end(pipe_ends[1]);
  EXPECT_EQ(posix::CopyRange(from.get(), 100, 1100, write_end.get(), 1 << 20).code(), 0);
  std::string piped(1000, '\0');
  ASSERT_EQ(::read(read_end.get(), piped.data(), piped.size()), 1000);
  EXPECT_EQ(piped, bytes.substr(100, 1000));
}

}  // namespace
}  // namespace diskcat::testing
