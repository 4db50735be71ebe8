#pragma once
// The files a command line redirects to, opened before the command runs (an output file is
// created or emptied even when the command then fails, as DOS does) and closed after it.

#include <optional>
#include <string>
#include <vector>

#include "cmd/command_io.h"
#include "cmd/command_line.h"

namespace diskcat::cmd {

class RedirectedIo {
 public:
  RedirectedIo() = default;
  RedirectedIo(const RedirectedIo&) = delete;
  RedirectedIo& operator=(const RedirectedIo&) = delete;
  ~RedirectedIo();

  // Opens the redirections over `base`; on failure returns the message to show.
  std::optional<std::string> Open(const std::vector<Redirection>& redirections, const CommandIo& base);
  const CommandIo& io() const { return io_; }

 private:
  void Replace(int& slot, int fd);

  CommandIo io_;
  std::vector<int> opened_;
};

// "nul", "NUL:", "dir/nul": the device that discards everything, in any directory.
bool IsNullDevice(const std::string& name);

}  // namespace diskcat::cmd
