#pragma once
// diskcat-cmd on a pseudo-terminal. Either as a terminal of its own (canonical mode with echo, as
// a shell leaves it; answers typed as keys), or as the cataloguer's console runs it (raw mode,
// DISKCAT_CONSOLE=cp437, and one key handed over for each request on DISKCAT_KEY_REQUEST_FD).

#include <sys/types.h>
#include <termios.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/console_requests.h"

namespace diskcat::cmd::testing {

class PtySession {
 public:
  enum class Mode { kOwnTerminal, kCataloguerConsole };

  PtySession(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             Mode mode = Mode::kOwnTerminal);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Everything shown so far once `marker` has appeared after the last call; fails the test on
  // timeout.
  std::string WaitFor(const std::string& marker, int timeout_seconds = 10);
  // Sends `signal_number` to the interpreter.
  void Signal(int signal_number);
  // Types text; "\r" is the Enter key.
  void Type(const std::string& keys);
  // Console mode: waits for the interpreter to ask for a key, then hands `key` over. False (and a
  // test failure) when no request came.
  bool GiveKeyWhenAsked(char key, int timeout_seconds = 10);
  // Console mode: the requests not answered so far (the interpreter must have ended).
  int UnansweredRequests();
  // Once the interpreter has ended: the label it said it was about to write, if it said so.
  std::optional<std::string> LabelTried();
  // The terminal modes as the interpreter left them.
  termios Modes() const;

  // Waits for the end (the terminal closed) and returns the exit status (-1 when it did not end in
  // time); what was shown
  // after the last WaitFor goes to `rest`.
  int Finish(std::string* rest = nullptr, int timeout_seconds = 10);

 private:
  bool ReadSome(int timeout_ms);

  int master_ = -1;
  int key_requests_ = -1;  // console mode: the read end of the request pipe
  console::ConsoleRequestReader requests_;
  void ReadRestOfRequests();
  pid_t pid_ = -1;
  std::string shown_;
  std::size_t consumed_ = 0;
  bool closed_ = false;  // the child's side of the terminal is closed
};

}  // namespace diskcat::cmd::testing
