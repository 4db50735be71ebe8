/*
 * Turns an error from writing the output into a thrown posix::Failure.
 */
#include "find/hit.h"

#include "posix/failure.h"

namespace diskcat::find {

void Output::Check(const posix::Error& err) {
  if (!err.ok()) throw posix::Failure(err);
}

}  // namespace diskcat::find
