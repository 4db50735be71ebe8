#pragma once
// Starts the command interpreter on a pseudo-terminal of its own.

#include <memory>
#include <string>
#include <vector>

#include "console/platform.h"

namespace diskcat::shell {

// The child leads a new session whose controlling terminal is the pty; its standard input, output
// and error are the pty's slave side, set up by InterpreterTerminalModes and InterpreterWindowSize.
// It also holds the write end of a pipe, named by DISKCAT_KEY_REQUEST_FD, on which it asks for each
// key it reads; DISKCAT_CONSOLE=cp437 tells it that its output goes to a code page 437 console.
// Nothing else of the cataloguer's leaks into it. argv[0] is executed directly as a path: no shell
// and no PATH search.
class PtyProcessStarter : public console::ProcessStarter {
 public:
  std::unique_ptr<console::ChildProcess> Start(const std::vector<std::string>& argv, int& error) override;
};

}  // namespace diskcat::shell
