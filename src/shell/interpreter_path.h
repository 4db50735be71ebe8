#pragma once
// Which program is the command interpreter.

#include <string>

#include "console/platform.h"

namespace diskcat::shell {

// COMSPEC when set and not empty, else diskcat-cmd in `own_directory` (where the running diskcat
// lives; a bare name when that is unknown).
std::string InterpreterPath(console::Environment& environment, const std::string& own_directory);

}  // namespace diskcat::shell
