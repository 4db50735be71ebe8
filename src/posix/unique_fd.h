#pragma once
// The one owner of a file descriptor: closed when the owner goes, handed on by moving.

#include <utility>

#include "posix/error.h"

namespace diskcat::posix {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  // Closes what is held (its errors cannot be acted on here) and holds `fd` instead.
  void reset(int fd = -1);
  // Closes what is held now, for a caller that acts on the outcome: success, or the error of a
  // close that failed. Holds nothing afterwards, whatever the outcome.
  Error Close();

 private:
  int fd_ = -1;
};

}  // namespace diskcat::posix
