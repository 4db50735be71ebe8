#pragma once
// Bytes for a descriptor gathered in memory and written in blocks, so that output made of many
// small pieces costs few system calls. The one buffered writer: each program turns its errno into
// its own message or exception.

#include <cstddef>
#include <string>
#include <string_view>

namespace diskcat::posix {

class BufferedWriter {
 public:
  // Writes to `fd` (not owned) once `block` bytes are waiting.
  BufferedWriter(int fd, std::size_t block);

  int fd() const { return fd_; }
  // What is waiting to be written, for callers that build their text in place; MaybeFlush after.
  std::string& pending() { return pending_; }
  // Adds `bytes`, writing the buffer out once a block is waiting. 0, or the errno of the write.
  int Put(std::string_view bytes) {
    pending_.append(bytes);
    return MaybeFlush();
  }
  // Writes the buffer out once a block is waiting. 0, or the errno of the write.
  int MaybeFlush() { return pending_.size() >= block_ ? Flush() : 0; }
  // Writes out everything waiting. 0, or the errno of the write; the buffer is empty afterwards
  // either way, so that bytes that could not be written are never written later, out of order.
  int Flush();

 private:
  int fd_;
  std::size_t block_;
  std::string pending_;
};

}  // namespace diskcat::posix
