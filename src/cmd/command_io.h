#pragma once
// Where a command reads its answers and writes its output and its messages.

#include <optional>
#include <string>
#include <string_view>

#include "services/write_all.h"

namespace diskcat::cmd {

struct CommandIo {
  int in = 0;
  int out = 1;
  int err = 2;
};

// Writes every byte, retrying short writes; false on failure (errno set).

// Writes `line` and CR LF; a failure to show a message has nowhere else to go, so it is dropped.
void SayLine(int fd, std::string_view line);
// Reads up to a line feed; the line feed and a carriage return before it are not kept.
// Empty at end of input before any byte.
std::optional<std::string> ReadAnswerLine(int fd);

}  // namespace diskcat::cmd
