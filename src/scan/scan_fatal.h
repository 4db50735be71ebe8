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

}  // namespace diskcat::scan
