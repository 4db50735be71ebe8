#pragma once
// What a program prints when its command line asks for its help or its version, or is wrong, and
// the exit status that goes with it.

#include <optional>
#include <string_view>

#include "cli/command_line.h"

namespace diskcat::cli {

// The help text on standard output; 0.
int ShowHelp(std::string_view help);
// "PROGRAM VERSION" on standard output; 0.
int ShowVersion(std::string_view program);
// "PROGRAM: ERROR" and where help is found, on standard error; 2. The error can quote the command
// line: it is shown by the rule for file names, so that it never steers the terminal.
int ShowUsageError(std::string_view program, std::string_view error);

// The answer to `action` by the three above, or nothing for kRun: the program goes on with its work.
std::optional<int> AnswerCommandLine(std::string_view program, std::string_view help, Action action,
                                     std::string_view error);

}  // namespace diskcat::cli
