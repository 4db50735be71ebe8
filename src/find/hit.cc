#include "find/hit.h"

#include <system_error>

#include "posix/write_all.h"

namespace diskcat {

void Output::Flush() {
  if (const int err = posix::WriteAll(fd_, text_); err != 0) throw std::system_error(err, std::generic_category());
  text_.clear();
}

}  // namespace diskcat
