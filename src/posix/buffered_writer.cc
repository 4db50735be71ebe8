#include "posix/buffered_writer.h"

#include "posix/write_all.h"

namespace diskcat::posix {

BufferedWriter::BufferedWriter(int fd, std::size_t block) : fd_(fd), block_(block) {
  // A little more than a block: the piece that fills it seldom needs the buffer to grow.
  pending_.reserve(block + block / 16);
}

Error BufferedWriter::Flush() {
  Error err = pending_.empty() ? Error() : WriteAll(fd_, pending_);
  pending_.clear();
  return err;
}

}  // namespace diskcat::posix
