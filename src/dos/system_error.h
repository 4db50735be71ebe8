#pragma once
// The system's error numbers and their messages. Operations never return an error: they throw
// SystemError, and the step runner hands it to the error trap.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace diskcat::dos {

enum ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kOutOfMemory = 7,
  kOutOfStringSpace = 14,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// "Unprintable error" for a number without a message.
std::string ErrorMessage(int number);

class SystemError : public std::runtime_error {
 public:
  // `file` names the file whose operation failed, as the program named it; empty when none did.
  explicit SystemError(int number, std::string file = {})
      : std::runtime_error(ErrorMessage(number)), number_(number), file_(std::move(file)) {}
  int number() const { return number_; }
  const std::string& file() const { return file_; }

 private:
  int number_;
  std::string file_;
};

// Maps an errno value from a file operation onto the system's error numbers.
// `missing_directory` tells ENOENT for a missing directory component (76) from a missing file (53).
int ErrorFromErrno(int err, bool missing_directory = false);

}  // namespace diskcat::dos
