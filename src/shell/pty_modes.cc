#include "shell/pty_modes.h"

#include <unistd.h>

#include "services/screen_model.h"

namespace diskcat {
namespace {

constexpr cc_t kCtrlC = 3;
constexpr cc_t kBackspace = 8;
constexpr cc_t kCtrlZ = 26;
constexpr cc_t kEscape = 27;

void DisableAllSpecialCharacters(termios& modes) {
  for (cc_t& c : modes.c_cc) c = _POSIX_VDISABLE;
}

}  // namespace

termios InterpreterTerminalModes() {
  termios modes{};
  // No IXON: Ctrl-S and Ctrl-Q are ordinary keys here and must not freeze the output.
  // No IUTF8: the bytes are code page 437, so one erase removes one byte.
  modes.c_iflag = ICRNL;
  modes.c_oflag = OPOST | ONLCR;
  modes.c_cflag = CS8 | CREAD | HUPCL;
  // No IEXTEN: Ctrl-V, Ctrl-W and Ctrl-R stay keys. No ECHOCTL: the kernel counts the bytes
  // 128-159 as control codes, and code page 437 letters such as 0x82 (e acute) would echo as ^B.
  modes.c_lflag = ICANON | ISIG | ECHO | ECHOE | ECHOK | ECHOKE;
  cfsetispeed(&modes, B38400);
  cfsetospeed(&modes, B38400);

  DisableAllSpecialCharacters(modes);
  // Ctrl-C breaks a command as it does under DOS; Ctrl-Z ends console input, Escape drops the line.
  // Suspend and quit stay off: a stopped interpreter would leave the cataloguer waiting for ever.
  modes.c_cc[VINTR] = kCtrlC;
  modes.c_cc[VERASE] = kBackspace;
  modes.c_cc[VKILL] = kEscape;
  modes.c_cc[VEOF] = kCtrlZ;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

winsize InterpreterWindowSize() {
  winsize size{};
  size.ws_row = ScreenModel::kRows;
  size.ws_col = ScreenModel::kColumns;
  return size;
}

}  // namespace diskcat
