/*
 * Maps faults and errno values to the text and type of a DriveError. The constructor builds the
 * whole message once through Message and Cause, and keeps the fault itself so that callers can
 * tell causes apart without parsing text.
 */
#include "drive/drive_error.h"

#include <cerrno>

namespace diskcat::drive {
namespace {

const char* Cause(DriveFault fault) {
  switch (fault) {
    case DriveFault::kNotReady: return "Not ready";
    case DriveFault::kAccessDenied: return "Access denied";
    case DriveFault::kDataError: return "Data error";
    case DriveFault::kSectorNotFound: return "Sector not found";
    case DriveFault::kWriteProtect: return "Write protect error";
    // kReadOnlyFormat is listed only to complete the switch: Message answers it before Cause is
    // asked.
    case DriveFault::kGeneralFailure:
    case DriveFault::kReadOnlyFormat: break;
  }
  return "General failure";
}

std::string Message(DriveFault fault, DriveAccess access) {
  if (fault == DriveFault::kReadOnlyFormat) return "This image format is read-only: drive A cannot be written";
  return std::string(Cause(fault)) + (access == DriveAccess::kReading ? " reading drive A" : " writing drive A");
}

}  // namespace

DriveError::DriveError(DriveFault fault, DriveAccess access)
    : std::runtime_error(Message(fault, access)), fault_(fault) {}

// Takes the default access, so the text says reading.
void FailGenerally() { throw DriveError(DriveFault::kGeneralFailure); }

DriveFault FaultFromErrno(int err) {
  // Values not listed become a general failure; a busy device counts as not ready.
  switch (err) {
    case ENOENT:
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
    case EAGAIN:
    case EBUSY:
      return DriveFault::kNotReady;
    case EACCES:
    case EPERM:
      return DriveFault::kAccessDenied;
    case EROFS:
      return DriveFault::kWriteProtect;
    case EIO:
    case EMEDIUMTYPE:
      return DriveFault::kDataError;
    default:
      return DriveFault::kGeneralFailure;
  }
}

}  // namespace diskcat::drive
