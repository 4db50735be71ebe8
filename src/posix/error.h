#pragma once
// One value for a failed system call: its errno and the path it concerns. The layers below the
// programs hand it up; each program turns it into its own line at its edge ("PROGRAM: ...").

#include <string>

namespace diskcat::posix {

class Error {
 public:
  Error() = default;  // success
  Error(int code, std::string path, std::string reason = {});

  bool ok() const { return code_ == 0 && reason_.empty(); }
  int code() const { return code_; }
  const std::string& path() const { return path_; }

  // What went wrong, without the path: the reason given when the error was made, or else the
  // system's text for its errno.
  std::string Reason() const;
  // "PATH: reason", or the reason alone when there is no path; empty for success.
  std::string Message() const;

  // The same failure, reason included, named after `path`: for a caller that knows the name the
  // user gave, where the call that failed named none (a write) or another (a temporary file).
  Error At(std::string path) const;

 private:
  int code_ = 0;
  std::string path_;
  std::string reason_;
};

// The error for `code` (an errno, usually errno itself just after the failed call) at `path`.
Error ErrorOf(int code, std::string path = {});

// A failure the system did not report but that still concerns a path (a directory where a file
// was wanted, a damaged record): `code` is the nearest errno, for callers that tell cases apart.
Error ErrorWithReason(int code, std::string path, std::string reason);

}  // namespace diskcat::posix
