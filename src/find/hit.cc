#include "find/hit.h"

#include <system_error>


namespace diskcat::find {

void Output::Check(int err) {
  if (err != 0) throw std::system_error(err, std::generic_category());
}

}  // namespace diskcat::find
