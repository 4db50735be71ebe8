#pragma once
// Where a command reads its answers and writes its output and its messages.

#include <optional>
#include <string>
#include <string_view>

#include "posix/write_all.h"

namespace diskcat::cmd {

struct CommandIo {
  int in = 0;
  int out = 1;
  int err = 2;
};

// Writes `bytes` as they are. A write that fails is remembered (see FirstLostWrite): the command
// goes on, but the interpreter does not end with success after losing output.
void Emit(int fd, std::string_view bytes);
// Code page 437 text as it is to be shown through `fd`: the UTF-8 glyph of every byte but CR and
// LF when `fd` is a terminal of its own (DISKCAT_CONSOLE not set); the bytes unchanged on the
// console of the cataloguer (DISKCAT_CONSOLE set) and in files and pipes.
std::string ForDisplay(int fd, std::string_view text);
// Writes `line` (shown as ForDisplay says) and CR LF.
void SayLine(int fd, std::string_view line);

struct LostWrite {
  int fd;
  int error;  // errno
};
// The first write of Emit or SayLine that failed in this process.
std::optional<LostWrite> FirstLostWrite();

}  // namespace diskcat::cmd
