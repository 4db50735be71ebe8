#include "terminal/sgr.h"

namespace diskcat::terminal {

int AnsiColourOf(int pc_colour) {
  // PC order is blue, green, red from the low bit; ANSI order is red, green, blue.
  return (pc_colour & 1) << 2 | (pc_colour & 2) | (pc_colour & 4) >> 2;
}

std::string SgrFor(std::uint8_t attribute) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  bool blinking = (attribute & 0x80) != 0;
  int foreground_base = foreground >= 8 ? 90 : 30;  // the bright half of the palette
  std::string sequence = "\x1b[0";
  if (blinking) sequence += ";5";
  sequence += ";" + std::to_string(foreground_base + AnsiColourOf(foreground & 7));
  sequence += ";" + std::to_string(40 + AnsiColourOf(background));
  sequence += "m";
  return sequence;
}

}  // namespace diskcat::terminal
