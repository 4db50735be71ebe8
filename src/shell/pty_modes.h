#pragma once
// The terminal the command interpreter is given: what its line input and its output look like.

#include <sys/ioctl.h>
#include <termios.h>

namespace diskcat {

// Line input with echo, erase on the console's Backspace code (8) and Enter (13) read as newline;
// output newlines become CR LF.
termios InterpreterTerminalModes();

// The console's 80 columns by 25 rows.
winsize InterpreterWindowSize();

}  // namespace diskcat
