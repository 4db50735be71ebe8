#pragma once
// Attribute bytes as terminal colours.

#include <cstdint>
#include <string>

namespace diskcat::terminal {

// The SGR sequence that sets `attribute` from scratch: bits 0-3 the foreground of the 16-colour
// palette, bits 4-6 the background, bit 7 blinking.
std::string SgrFor(std::uint8_t attribute);

// The ANSI colour number (0-7, red in bit 0) of a PC colour number (0-7, blue in bit 0).
int AnsiColourOf(int pc_colour);

}  // namespace diskcat::terminal
