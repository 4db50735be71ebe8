#include "find/hit.h"

#include <system_error>


namespace diskcat::find {

void Output::Check(const posix::Error& err) {
  if (!err.ok()) throw std::system_error(err.code(), std::generic_category());
}

}  // namespace diskcat::find
