#pragma once
// diskcat-cmd on a pseudo-terminal, as the console runs it: canonical mode with echo, answers
// typed as keys.

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace diskcat::cmd::testing {

class PtySession {
 public:
  PtySession(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Everything shown so far once `marker` has appeared after the last call; fails the test on
  // timeout.
  std::string WaitFor(const std::string& marker, int timeout_seconds = 10);
  // Types text; "\r" is the Enter key.
  void Type(const std::string& keys);
  // Waits for the end (the terminal closed) and returns the exit status (-1 when it did not end in time); what was shown
  // after the last WaitFor goes to `rest`.
  int Finish(std::string* rest = nullptr, int timeout_seconds = 10);

 private:
  bool ReadSome(int timeout_ms);

  int master_ = -1;
  pid_t pid_ = -1;
  std::string shown_;
  std::size_t consumed_ = 0;
  bool closed_ = false;  // the child's side of the terminal is closed
};

}  // namespace diskcat::cmd::testing
