#pragma once
// A failure that ends the scan with exit status 2: the message says what and why.

#include <stdexcept>
#include <string>

#include "posix/error.h"

namespace diskcat::scan {

class ScanFatal : public std::runtime_error {
 public:
  explicit ScanFatal(const std::string& message) : std::runtime_error(message) {}
  explicit ScanFatal(const posix::Error& error) : std::runtime_error(error.Message()) {}
};

// The scan cannot go on because of what the system said about `path`.
[[noreturn]] inline void FailAt(const std::string& path, int err) { throw ScanFatal(posix::ErrorOf(err, path)); }

}  // namespace diskcat::scan
