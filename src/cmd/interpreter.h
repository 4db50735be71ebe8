#pragma once
// The command interpreter: one command line, parsed here (never by a shell), run, and its exit
// status returned.

#include <string_view>

#include "cmd/command_io.h"

namespace diskcat::cmd {

int RunCommandText(std::string_view text, const CommandIo& io);

// `diskcat-cmd /C TEXT`: the words after /C are the command line.
int InterpreterMain(int argc, char** argv);

}  // namespace diskcat::cmd
