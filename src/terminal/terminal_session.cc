#include "terminal/terminal_session.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include <sys/ioctl.h>
#include <unistd.h>

#include "console/screen_model.h"
#include "posix/failure.h"
#include "posix/retry.h"
#include "posix/signals.h"
#include "posix/write_all.h"

namespace diskcat::terminal {
namespace {

constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kSetupText[] = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";

// What the handlers need, kept where a signal handler can reach it without allocating.
struct Saved {
  std::atomic<bool> active{false};
  // Until the display tells otherwise, the whole screen counts as used.
  std::atomic<int> used_rows{console::ScreenModel::kRows};
  pid_t owner = 0;
  int in_fd = -1;
  int out_fd = -1;
  termios modes{};
  termios raw{};
  ResizeFlag* resized = nullptr;
  char note[kLongestEndingNote];
  std::size_t note_length = 0;
};
Saved saved;
static_assert(std::atomic<bool>::is_always_lock_free);

// Async-signal-safe; 0 or -1 as tcsetattr, retried when a signal broke it off.
int SetModes(int fd, const termios& modes) {
  return posix::RetryInterrupted([&] { return ::tcsetattr(fd, TCSANOW, &modes); });
}

int TerminalRows(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return console::ScreenModel::kRows;
  return size.ws_row;
}

// Async-signal-safe.
void GiveBack() {
  int saved_errno = errno;
  char text[kRestoreTextSize];
  posix::SignalSafeWriteAll(saved.out_fd, text, FormatRestoreText(text, saved.used_rows.load(), TerminalRows(saved.out_fd)));
  SetModes(saved.in_fd, saved.modes);
  errno = saved_errno;
}

// True in the process that took the terminal over, not in a child forked to start a command
// that ends or is signalled before its exec.
bool OwnsTerminal() { return saved.active.load() && ::getpid() == saved.owner; }

// Async-signal-safe; the first caller wins.
void RestoreTerminal() {
  if (::getpid() != saved.owner || !saved.active.exchange(false)) return;
  GiveBack();
}

// Async-signal-safe: after the terminal is given back, a line on standard error with the note.
void WriteEndingNote(int signal_number) {
  if (saved.note_length == 0) return;
  const char* why = signal_number == SIGINT ? "diskcat: interrupted; " : "diskcat: ended by a signal; ";
  posix::SignalSafeWriteAll(STDERR_FILENO, why, std::strlen(why));
  posix::SignalSafeWriteAll(STDERR_FILENO, saved.note, saved.note_length);
  posix::SignalSafeWriteAll(STDERR_FILENO, "\n", 1);
}

void OnEndingSignal(int signal_number) {
  if (OwnsTerminal()) {
    RestoreTerminal();
    WriteEndingNote(signal_number);
  }
  posix::EndBySignal(signal_number);
}

void OnWindowChange(int) {
  if (saved.resized != nullptr) saved.resized->Raise();
}

// Stopped from outside (Ctrl-Z is a key here): the shell gets its terminal as it was.
void OnStop(int) {
  int saved_errno = errno;
  if (OwnsTerminal()) GiveBack();
  ::raise(SIGSTOP);
  errno = saved_errno;
}

// Continued after a stop: the shell may have changed the modes and drawn over the screen.
void OnContinue(int) {
  if (!OwnsTerminal()) return;
  int saved_errno = errno;
  if (SetModes(saved.in_fd, saved.raw) != 0) {
    // The run cannot go on in the terminal's own modes: it ends as a lost terminal ends it.
    ::raise(SIGHUP);
    errno = saved_errno;
    return;
  }
  posix::SignalSafeWriteAll(saved.out_fd, kHideCursor, sizeof kHideCursor - 1);
  if (saved.resized != nullptr) saved.resized->Raise();  // a full redraw
  errno = saved_errno;
}

// The handlers of a session, set together and given back together.
struct SessionHandlers {
  posix::SignalHandlers ending{posix::kEndingSignals, OnEndingSignal};
  posix::SignalHandlers crashing{{SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}, OnEndingSignal};
  // Restarting keeps a resize or a stop from breaking the file reads of the rest of the program;
  // the keyboard's poll() wakes through the resize flag's pipe instead.
  posix::SignalHandlers winch{{SIGWINCH}, OnWindowChange, {SA_RESTART}};
  posix::SignalHandlers stop{{SIGTSTP}, OnStop, {SA_RESTART}};
  posix::SignalHandlers resume{{SIGCONT}, OnContinue, {SA_RESTART}};
};
std::optional<SessionHandlers> handlers;

void RegisterAtExitOnce() {
  static const bool registered = [] { return std::atexit(RestoreTerminal) == 0; }();
  (void)registered;
}

}  // namespace

termios RawModeOf(const termios& original) {
  termios raw = original;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

std::size_t FormatRestoreText(char* buffer, int used_rows, int terminal_rows) {
  // Colours reset, cursor shown, then onto the row below the last one the screen used: the
  // screen stays where it is. Only when it used the terminal's last row does a line feed from
  // there make the row below, scrolling by one. Column 1 comes from the cursor move, whether or
  // not the terminal adds a carriage return to the line feed.
  char* out = buffer;
  auto put = [&out](const char* text) {
    std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    out += length;
  };
  terminal_rows = std::clamp(terminal_rows, 1, 9999);
  const bool full = used_rows >= terminal_rows;
  put("\x1b[0m\x1b[?25h\x1b[");
  char digits[12];
  int count = 0;
  unsigned value = static_cast<unsigned>(full ? terminal_rows : std::max(used_rows, 0) + 1);
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) *out++ = digits[--count];
  put(full ? ";1H\n" : ";1H");
  return static_cast<std::size_t>(out - buffer);
}

TerminalSession::TerminalSession(int in_fd, int out_fd, ResizeFlag& resized) {
  if (saved.active.load()) throw std::logic_error("a terminal session is already active");
  termios original{};
  if (::tcgetattr(in_fd, &original) != 0) {
    throw posix::Failure(posix::ErrorOf(errno, "terminal modes"));
  }
  saved.owner = ::getpid();
  saved.in_fd = in_fd;
  saved.out_fd = out_fd;
  saved.modes = original;
  saved.raw = RawModeOf(original);
  saved.resized = &resized;
  saved.used_rows.store(console::ScreenModel::kRows);
  handlers.emplace();  // throws, changing nothing, when one cannot be set
  RegisterAtExitOnce();
  saved.active.store(true);
  if (SetModes(in_fd, saved.raw) != 0) {
    // A run in the terminal's own modes would echo keys and wait for whole lines.
    const int error = errno;
    saved.active.store(false);
    SetModes(in_fd, original);
    handlers.reset();
    saved.resized = nullptr;
    throw posix::Failure(posix::ErrorOf(error, "terminal modes"));
  }
  posix::SignalSafeWriteAll(out_fd, kSetupText, sizeof kSetupText - 1);
}

TerminalSession::~TerminalSession() { Restore(); }

void TerminalSession::SetUsedRows(int rows) { saved.used_rows.store(rows); }

void TerminalSession::SetEndingNote(std::string_view note) {
  const std::size_t length = std::min(note.size(), sizeof saved.note);
  std::memcpy(saved.note, note.data(), length);
  saved.note_length = length;
}

void TerminalSession::Restore() {
  if (!saved.active.load()) return;
  RestoreTerminal();
  handlers.reset();
  saved.resized = nullptr;
  saved.note_length = 0;
}

}  // namespace diskcat::terminal
