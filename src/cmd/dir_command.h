#pragma once

#include <string>
#include <vector>

#include "cmd/command_io.h"

namespace diskcat::cmd {

// `dir [A:] [/S]`: lists the root directory of drive A:, or with /S (also from DIRCMD) the whole
// tree. Returns the exit status.
int RunDir(const std::vector<std::string>& args, const CommandIo& io);

}  // namespace diskcat::cmd
