#include "shell/pty_modes.h"

#include <unistd.h>

#include "console/screen_model.h"

namespace diskcat::shell {

termios InterpreterTerminalModes() {
  termios modes{};
  // Raw input: every key reaches the interpreter as the one byte it asked for, unchanged (no CR
  // to LF, no flow control, no line editing, no echo, no signals from keys: the interpreter
  // echoes what it reads, and the cataloguer turns Ctrl-C into SIGINT itself).
  modes.c_iflag = 0;
  modes.c_oflag = OPOST | ONLCR;
  modes.c_cflag = CS8 | CREAD | HUPCL;
  modes.c_lflag = 0;
  cfsetispeed(&modes, B38400);
  cfsetospeed(&modes, B38400);
  for (cc_t& c : modes.c_cc) c = _POSIX_VDISABLE;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

winsize InterpreterWindowSize() {
  winsize size{};
  size.ws_row = console::ScreenModel::kRows;
  size.ws_col = console::ScreenModel::kColumns;
  return size;
}

}  // namespace diskcat::shell
