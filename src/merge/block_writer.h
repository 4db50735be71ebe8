#pragma once
// Bytes to a descriptor through a large buffer, so that a master of any size is written in few
// system calls. Throws std::system_error when a write fails.

#include <string>
#include <string_view>

namespace diskcat {

class BlockWriter {
 public:
  explicit BlockWriter(int fd);
  void Put(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kBlockSize) Flush();
  }
  void Flush();
  int fd() const { return fd_; }

 private:
  static constexpr std::size_t kBlockSize = 4 << 20;
  int fd_;
  std::string buffer_;
};

}  // namespace diskcat
