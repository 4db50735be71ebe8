#pragma once
// The terminal the command interpreter is given: what its line input and its output look like.

#include <sys/ioctl.h>
#include <termios.h>

namespace diskcat::shell {

// Raw input without echo; output newlines become CR LF.
termios InterpreterTerminalModes();

// The console's 80 columns by 25 rows.
winsize InterpreterWindowSize();

}  // namespace diskcat::shell
