#pragma once
// Where the renderer's bytes go: the terminal in a run, a string in tests.

#include <string_view>

namespace diskcat::terminal {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// Writes to a file descriptor, all bytes or (once the terminal is gone) none.
class FdSink : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void Write(std::string_view bytes) override;

 private:
  int fd_;
};

}  // namespace diskcat::terminal
