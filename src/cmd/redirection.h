#pragma once
// The files a command line redirects to, opened before the command runs (an output file is
// created or emptied even when the command then fails, as DOS does) and closed after it.

#include <optional>
#include <string>
#include <vector>

#include "cmd/command_io.h"
#include "cmd/command_line.h"
#include "posix/unique_fd.h"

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
  // Closes the files, making sure what was written to them is kept. Returns the message for the
  // first that failed: a write lost on the way to a file is a failure of the command.
  std::optional<std::string> Close();

 private:
  struct Opened {
    posix::UniqueFd fd;
    std::string name;  // as written
  };
  void Replace(int& slot, int fd, const std::string& name);

  CommandIo io_;
  std::vector<Opened> opened_;
};

// "nul", "NUL:", "dir/nul": the device that discards everything, in any directory.
bool IsNullDevice(const std::string& name);

}  // namespace diskcat::cmd
