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
  kWriteProtect,    // the diskette, device or image file may not be written
  kReadOnlyFormat,  // an image format that is read, never written (compressed, container)
};

// Whether the failing operation read or wrote: DOS says "... reading drive A" or "... writing drive A".
enum class DriveAccess { kReading, kWriting };

class DriveError : public std::runtime_error {
 public:
  explicit DriveError(DriveFault fault, DriveAccess access = DriveAccess::kReading);
  DriveFault fault() const { return fault_; }

 private:
  DriveFault fault_;
};

// Throws the general failure DOS reports for a structure that makes no sense.
[[noreturn]] void FailGenerally();

// The fault an errno value from opening, reading or writing the drive stands for.
DriveFault FaultFromErrno(int err);

}  // namespace diskcat::drive
