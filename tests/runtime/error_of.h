#pragma once
// The system's error number that an operation fails with, so assertions read as a table.

#include <functional>

#include "dos/system_error.h"

namespace diskcat::testing {

// The error number `operation` failed with; 0 when it did not fail.
inline int ErrorOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const dos::SystemError& failure) {
    return failure.number();
  }
  return 0;
}

}  // namespace diskcat::testing
