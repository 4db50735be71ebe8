#pragma once

#include <string>
#include <vector>

#include "cmd/command_io.h"

namespace diskcat::cmd {

// `dir [A:]`: lists the root directory of drive A:. Returns the exit status.
int RunDir(const std::vector<std::string>& args, const CommandIo& io);

}  // namespace diskcat::cmd
