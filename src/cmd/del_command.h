#pragma once

#include <string>
#include <vector>

#include "cmd/command_io.h"

namespace diskcat::cmd {

// `del NAME`. Returns the exit status.
int RunDel(const std::vector<std::string>& args, const CommandIo& io);

}  // namespace diskcat::cmd
