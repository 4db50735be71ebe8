#pragma once
// A posix::Error thrown, for the code that cannot return one (a constructor, a reader deep in a
// loop or on another thread): it carries the error whole up to the program's edge, which words it
// as it words the value. what() is the error's Message(), for a caller that only says it.

#include <stdexcept>
#include <utility>

#include "posix/error.h"

namespace diskcat::posix {

class Failure : public std::runtime_error {
 public:
  explicit Failure(Error error) : std::runtime_error(error.Message()), error_(std::move(error)) {}
  const Error& error() const { return error_; }

 private:
  Error error_;
};

}  // namespace diskcat::posix
