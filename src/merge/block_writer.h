#pragma once
// Bytes to a descriptor through a large buffer, so that a master of any size is written in few
// system calls. Throws posix::Failure (naming no file) when a write fails.

#include <string>
#include <string_view>

#include "posix/buffered_writer.h"

namespace diskcat::merge {

class BlockWriter {
 public:
  explicit BlockWriter(int fd) : writer_(fd, kBlockSize) {}
  void Put(std::string_view bytes) { Check(writer_.Put(bytes)); }
  void Flush() { Check(writer_.Flush()); }
  int fd() const { return writer_.fd(); }
  // Drops everything written so far, buffered or in the file, to start the file again.
  void Restart();

 private:
  static constexpr std::size_t kBlockSize = 4 << 20;
  static void Check(const posix::Error& err);
  posix::BufferedWriter writer_;
};

}  // namespace diskcat::merge
