#pragma once
// What a terminal too small for the screen shows instead of a cut screen.

#include <string>

#include "terminal/terminal_size.h"

namespace diskcat::terminal {

// True when the terminal has room for the screen (the last row may be left out).
bool LargeEnough(TerminalSize size);

// Clears the terminal and asks, within its width and rows, for a larger one.
std::string RenderSizeNotice(TerminalSize size);

}  // namespace diskcat::terminal
