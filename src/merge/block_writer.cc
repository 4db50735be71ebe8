#include "merge/block_writer.h"

#include <system_error>


namespace diskcat::merge {

void BlockWriter::Check(int err) {
  if (err != 0) throw std::system_error(err, std::generic_category());
}

}  // namespace diskcat::merge
