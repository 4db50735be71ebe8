/*
 * Leaves a file as an append killed part-way would: the rollback record written first, then the
 * tail in the file. The descriptor returned is the caller's to close.
 */
#include "support/unfinished_append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "catalogue/append_rollback.h"

namespace diskcat::testing {

int LeaveUnfinishedAppend(const std::string& path, const std::string& tail) {
  struct stat info;
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  const int fd = ::open(path.c_str(), O_RDWR);
  EXPECT_GE(fd, 0);
  char last = 0;
  const bool marked = info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) == 1 && last == '\x1A';
  const catalogue::AppendRollback record{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                              static_cast<std::uint64_t>(info.st_size), marked};
  int held = -1;
  EXPECT_EQ(catalogue::WriteRollbackRecord(path, record, held), 0);
  // A final 0x1A is overwritten: a file of 10 bytes ending in it gets the tail at offset 9,
  // otherwise at 10.
  const off_t at = info.st_size - (marked ? 1 : 0);
  EXPECT_EQ(::pwrite(fd, tail.data(), tail.size(), at), static_cast<ssize_t>(tail.size()));
  ::close(fd);
  return held;
}

}  // namespace diskcat::testing
