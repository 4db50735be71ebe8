#include "merge/block_writer.h"

#include <system_error>

#include "posix/write_all.h"

namespace diskcat {

BlockWriter::BlockWriter(int fd) : fd_(fd) { buffer_.reserve(kBlockSize + (64 << 10)); }

void BlockWriter::Flush() {
  if (const int err = posix::WriteAll(fd_, buffer_); err != 0) throw std::system_error(err, std::generic_category());
  buffer_.clear();
}

}  // namespace diskcat
