/*
 * Builds error values and puts them into words, with a given reason winning over strerror and the
 * path in front where there is one.
 */
#include "posix/error.h"

#include <cstring>
#include <utility>

namespace diskcat::posix {

Error::Error(int code, std::string path, std::string reason)
    : code_(code), path_(std::move(path)), reason_(std::move(reason)) {}

std::string Error::Reason() const {
  // Looked at before the code, so that an error with code 0 and a reason still has its text.
  if (!reason_.empty()) return reason_;
  if (code_ == 0) return {};
  return std::strerror(code_);
}

std::string Error::Message() const {
  if (ok()) return {};
  if (path_.empty()) return Reason();
  return path_ + ": " + Reason();
}

Error Error::At(std::string path) const { return Error(code_, std::move(path), reason_); }

Error ErrorOf(int code, std::string path) { return Error(code, std::move(path)); }

Error ErrorWithReason(int code, std::string path, std::string reason) {
  return Error(code, std::move(path), std::move(reason));
}

}  // namespace diskcat::posix
