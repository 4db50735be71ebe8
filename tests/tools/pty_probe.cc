// A child that tells what terminal it was given and behaves in the ways a command interpreter
// may: reading a line key by key as the cataloguer's interpreter does (asking for each key on the
// descriptor named by DISKCAT_KEY_REQUEST_FD), leaving without a newline, closing its output
// early, refusing to die, ending with a given status. The mode is the last argument, so it works
// both alone and as "probe /C mode".

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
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

std::string Shown(const std::string& bytes) {
  std::string shown;
  char hex[8];
  for (unsigned char byte : bytes) {
    if (byte < 32 || byte == 127) {
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      shown += hex;
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown;
}

int DescribeTerminal() {
  winsize size{};
  ioctl(STDIN_FILENO, TIOCGWINSZ, &size);
  termios modes{};
  tcgetattr(STDIN_FILENO, &modes);
  const bool leader = getsid(0) == getpid() && tcgetsid(STDIN_FILENO) == getpid();
  const char* term = std::getenv("TERM");
  const bool raw = (modes.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 && (modes.c_iflag & (ICRNL | IXON)) == 0;
  std::printf("stdin=%d stdout=%d stderr=%d rows=%d cols=%d leader=%d raw=%d onlcr=%d TERM=%s\n", isatty(0),
              isatty(1), isatty(2), size.ws_row, size.ws_col, leader ? 1 : 0, raw ? 1 : 0,
              (modes.c_oflag & ONLCR) != 0 ? 1 : 0, term ? term : "(unset)");
  return 0;
}

// The descriptor the cataloguer listens on for key requests, or -1.
int KeyRequestFd() {
  const char* named = std::getenv("DISKCAT_KEY_REQUEST_FD");
  if (named == nullptr) return -1;
  const int fd = std::atoi(named);
  return fcntl(fd, F_GETFD) >= 0 ? fd : -1;
}

// One key, asked for first when someone listens.
bool ReadKey(char& key) {
  static const int requests = KeyRequestFd();
  if (requests >= 0 && write(requests, "k", 1) != 1) return false;
  return read(STDIN_FILENO, &key, 1) == 1;
}

// Whatever reached the terminal without being asked for.
std::string UnaskedInput() {
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK);
  std::string extra;
  char c;
  while (read(STDIN_FILENO, &c, 1) == 1) extra += c;
  fcntl(STDIN_FILENO, F_SETFL, flags);
  return extra;
}

// Reads keys up to Enter, echoing each and editing on Backspace; shows the line exactly as read.
int ReadOneLine() {
  std::printf("Name? ");
  std::fflush(stdout);
  std::string line;
  char c;
  while (ReadKey(c) && c != '\r') {
    if (c == '\b') {
      if (!line.empty()) line.pop_back(), std::printf("\b \b");
    } else {
      line += c;
      std::putchar(c);
    }
    std::fflush(stdout);
  }
  std::printf("\ngot[%s]\n", Shown(line).c_str());
  const std::string extra = UnaskedInput();
  if (!extra.empty()) std::printf("unasked[%s]\n", Shown(extra).c_str());
  return 0;
}

// The environment entries of the console contract, and every descriptor beyond the standard three.
int DescribeInheritance() {
  const char* console = std::getenv("DISKCAT_CONSOLE");
  std::printf("console=%s requests=%s\n", console ? console : "(unset)", KeyRequestFd() >= 0 ? "valid" : "invalid");
  DIR* fds = opendir("/proc/self/fd");
  const int listing = dirfd(fds);
  while (dirent* entry = readdir(fds)) {
    const int fd = std::atoi(entry->d_name);
    if (entry->d_name[0] == '.' || fd <= 2 || fd == listing || fd == KeyRequestFd()) continue;
    char target[PATH_MAX] = {};
    readlink(("/proc/self/fd/" + std::string(entry->d_name)).c_str(), target, sizeof target - 1);
    std::printf("inherited %d %s\n", fd, target);
  }
  closedir(fds);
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

// Waits for a signal in its default action; ends only by one.
int WaitForSignal() {
  std::printf("waiting\n");
  std::fflush(stdout);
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

// As `Label A:` on a diskette that cannot take the label: asks for one key, tells the label it is
// about to write (one made of the key-request byte, which must not count as requests), fails and
// ends at once.
int TellLabelAndFail() {
  char key;
  if (!ReadKey(key)) return 2;
  const int requests = KeyRequestFd();
  const char told[] = {'L', 5, 'k', 'k', 'k', 'k', 'k'};
  if (requests < 0 || write(requests, told, sizeof told) != static_cast<ssize_t>(sizeof told)) return 2;
  std::printf("Write protect error writing drive A\r\n");
  return 1;
}

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[argc - 1] : "";
  if (mode == "terminal") return DescribeTerminal();
  if (mode == "readline") return ReadOneLine();
  if (mode == "tell-label") return TellLabelAndFail();
  if (mode == "inheritance") return DescribeInheritance();
  if (mode == "no-newline") return std::printf("abc"), 0;
  if (mode == "pid-exit") return PrintPid("pid"), 0;
  if (mode == "close-and-linger") return CloseOutputAndLinger();
  if (mode == "refuse-to-die") return RefuseToDie();
  if (mode == "wait-for-signal") return WaitForSignal();
  if (mode == "leave-holder") return LeaveHolderBehind();
  if (mode.rfind("exit:", 0) == 0 || mode.rfind("signal:", 0) == 0) return EndAsTold(mode);
  std::fprintf(stderr, "pty-probe: unknown mode %s\n", mode.c_str());
  return 2;
}
