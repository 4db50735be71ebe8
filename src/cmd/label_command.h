#pragma once

#include <string>
#include <vector>

#include "cmd/command_io.h"

namespace diskcat::cmd {

// `label [A:][NAME]`: shows the current label and serial number, asks for a new label unless one
// is given, and writes it through drive A:. Returns the exit status.
int RunLabel(const std::vector<std::string>& args, const CommandIo& io);

}  // namespace diskcat::cmd
