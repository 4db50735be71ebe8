#pragma once
// A drive that cannot be read. The message is the one line DOS shows for the cause,
// e.g. "Not ready reading drive A".

#include <stdexcept>
#include <string>

namespace diskcat::drive {

enum class DriveFault {
  kNotReady,        // no medium, no such device or image
  kAccessDenied,    // the device or image may not be opened
  kDataError,       // the medium failed a read
  kSectorNotFound,  // a structure lies beyond the end of the medium
  kGeneralFailure,  // not a FAT volume, or its structures are damaged
};

class DriveError : public std::runtime_error {
 public:
  explicit DriveError(DriveFault fault);
  DriveFault fault() const { return fault_; }

 private:
  DriveFault fault_;
};

// The fault an errno value from opening or reading the drive stands for.
DriveFault FaultFromErrno(int err);

}  // namespace diskcat::drive
