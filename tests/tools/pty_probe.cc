// A child that tells what terminal it was given and behaves in the ways a command interpreter
// may: reading a line, leaving without a newline, closing its output early, refusing to die.
// The mode is the last argument, so it works both alone and as "probe /C mode".

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

void SleepMilliseconds(long milliseconds) {
  timespec delay{milliseconds / 1000, (milliseconds % 1000) * 1000000};
  while (nanosleep(&delay, &delay) != 0) {
  }
}

int DescribeTerminal() {
  winsize size{};
  ioctl(STDIN_FILENO, TIOCGWINSZ, &size);
  termios modes{};
  tcgetattr(STDIN_FILENO, &modes);
  const bool leader = getsid(0) == getpid() && tcgetsid(STDIN_FILENO) == getpid();
  const char* term = std::getenv("TERM");
  std::printf("stdin=%d stdout=%d stderr=%d rows=%d cols=%d leader=%d erase=%d TERM=%s\n", isatty(0), isatty(1),
              isatty(2), size.ws_row, size.ws_col, leader ? 1 : 0, modes.c_cc[VERASE], term ? term : "(unset)");
  return 0;
}

// Shows the line exactly as read, control bytes as \xNN.
int ReadOneLine() {
  std::printf("Name? ");
  std::fflush(stdout);
  std::string line;
  char c;
  while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n') line += c;
  std::printf("got[");
  for (unsigned char byte : line) {
    if (byte < 32 || byte == 127) std::printf("\\x%02x", byte);
    else std::putchar(byte);
  }
  std::printf("]\n");
  return 0;
}

void PrintPid(const char* name) {
  std::printf("%s=%d\n", name, static_cast<int>(getpid()));
  std::fflush(stdout);
}

int CloseOutputAndLinger() {
  PrintPid("pid");
  std::printf("closing\n");
  std::fflush(stdout);
  close(0);
  close(1);
  close(2);
  SleepMilliseconds(300);
  return 0;
}

int RefuseToDie() {
  signal(SIGHUP, SIG_IGN);
  signal(SIGTERM, SIG_IGN);
  PrintPid("pid");
  for (;;) pause();
}

// Leaves a quiet process behind that keeps the terminal open long after this one ended.
int LeaveHolderBehind() {
  int ready[2];
  if (pipe(ready) != 0) return 2;
  if (fork() == 0) {
    signal(SIGHUP, SIG_IGN);
    PrintPid("holder");
    close(ready[1]);
    SleepMilliseconds(120000);
    _exit(0);
  }
  // Ends only after the holder has spoken, so its line is not left behind.
  close(ready[1]);
  char ignored;
  while (read(ready[0], &ignored, 1) > 0) {
  }
  PrintPid("pid");
  return 0;
}

// "exit:N" ends with status N, "signal:N" by signal N, each after a line of its own.
int EndAsTold(const std::string& mode) {
  const int number = std::atoi(mode.c_str() + mode.find(':') + 1);
  std::printf("ending by %s\n", mode.c_str());
  std::fflush(stdout);
  if (mode.rfind("signal:", 0) == 0) {
    signal(number, SIG_DFL);
    raise(number);
  }
  return number;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[argc - 1] : "";
  if (mode == "terminal") return DescribeTerminal();
  if (mode == "readline") return ReadOneLine();
  if (mode == "no-newline") return std::printf("abc"), 0;
  if (mode == "pid-exit") return PrintPid("pid"), 0;
  if (mode == "close-and-linger") return CloseOutputAndLinger();
  if (mode == "refuse-to-die") return RefuseToDie();
  if (mode == "leave-holder") return LeaveHolderBehind();
  if (mode.rfind("exit:", 0) == 0 || mode.rfind("signal:", 0) == 0) return EndAsTold(mode);
  std::fprintf(stderr, "pty-probe: unknown mode %s\n", mode.c_str());
  return 2;
}
