#pragma once
// Runs one of the tools the interpreter relies on (mlabel, localedef): started directly with an
// argument vector (never through a shell), with nothing to read or to print, and its error
// output kept as the explanation of a failure. SIGINT, SIGTERM, SIGHUP and SIGQUIT wait until it has
// ended, in the tool and in the interpreter: a label is written whole, never cut off half-way
// between the root directory and the boot sector by a Ctrl-C.

#include <optional>
#include <string>
#include <vector>

namespace diskcat::cmd {

struct ChildOutcome {
  bool succeeded = false;  // started, and ended with status 0
  std::string cause;       // otherwise: its first line of error output, or how it ended
};

ChildOutcome RunChild(const std::vector<std::string>& args, const std::vector<std::string>& env);

}  // namespace diskcat::cmd
