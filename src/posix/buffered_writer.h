#pragma once
// Bytes for a descriptor gathered in memory and written in blocks, so that output made of many
// small pieces costs few system calls. The one buffered writer: each program turns its error into
// its own message or exception.

#include <cstddef>
#include <string>
#include <string_view>

#include "posix/error.h"

namespace diskcat::posix {

class BufferedWriter {
 public:
  // Writes to `fd` (not owned) once `block` bytes are waiting.
  BufferedWriter(int fd, std::size_t block);

  int fd() const { return fd_; }
  // What is waiting to be written, for callers that build their text in place; MaybeFlush after.
  std::string& pending() { return pending_; }
  // Adds `bytes`, writing the buffer out once a block is waiting. Success, or the write's error.
  Error Put(std::string_view bytes) {
    pending_.append(bytes);
    return MaybeFlush();
  }
  // Writes the buffer out once a block is waiting.
  Error MaybeFlush() { return pending_.size() >= block_ ? Flush() : Error(); }
  // Writes out everything waiting, or says why not; the buffer is empty afterwards
  // either way, so that bytes that could not be written are never written later, out of order.
  Error Flush();

 private:
  int fd_;
  std::size_t block_;
  std::string pending_;
};

}  // namespace diskcat::posix
