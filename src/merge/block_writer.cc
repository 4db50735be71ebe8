#include "merge/block_writer.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace diskcat::merge {

void BlockWriter::Check(int err) {
  if (err != 0) throw std::system_error(err, std::generic_category());
}

void BlockWriter::Restart() {
  writer_.pending().clear();
  if (::ftruncate(fd(), 0) != 0 || ::lseek(fd(), 0, SEEK_SET) != 0) Check(errno);
}

}  // namespace diskcat::merge
