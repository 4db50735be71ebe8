#pragma once

#include <string>
#include <vector>

#include "cmd/command_io.h"

namespace diskcat::cmd {

// `copy SRC DEST` and `copy DEST + SRC [+ ...] DEST`. Returns the exit status.
int RunCopy(const std::vector<std::string>& args, const CommandIo& io);

}  // namespace diskcat::cmd
