#pragma once

#include <string>
#include <vector>

#include "cmd/command_io.h"

namespace diskcat::cmd {

// `mode co80` (and the other text modes): resets the display, which on this console is a form
// feed that clears the screen. Returns the exit status.
int RunMode(const std::vector<std::string>& args, const CommandIo& io);

}  // namespace diskcat::cmd
