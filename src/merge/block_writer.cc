#include "merge/block_writer.h"

#include <system_error>


namespace diskcat::merge {

void BlockWriter::Check(const posix::Error& err) {
  if (!err.ok()) throw std::system_error(err.code(), std::generic_category());
}

}  // namespace diskcat::merge
