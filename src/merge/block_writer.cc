/*
 * Throws write errors as failures; Restart also rewinds, since ftruncate leaves the offset and
 * later writes would follow a gap of zeros.
 */
#include "merge/block_writer.h"

#include <unistd.h>

#include <cerrno>

#include "posix/failure.h"

namespace diskcat::merge {

void BlockWriter::Check(const posix::Error& err) {
  if (!err.ok()) throw posix::Failure(err);
}

void BlockWriter::Restart() {
  writer_.pending().clear();
  if (::ftruncate(fd(), 0) != 0 || ::lseek(fd(), 0, SEEK_SET) != 0) Check(posix::ErrorOf(errno));
}

}  // namespace diskcat::merge
