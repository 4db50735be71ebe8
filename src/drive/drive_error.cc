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
    case DriveFault::kGeneralFailure: break;
  }
  return "General failure";
}

}  // namespace

DriveError::DriveError(DriveFault fault)
    : std::runtime_error(std::string(Cause(fault)) + " reading drive A"), fault_(fault) {}

DriveFault FaultFromErrno(int err) {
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
    case EIO:
    case EMEDIUMTYPE:
      return DriveFault::kDataError;
    default:
      return DriveFault::kGeneralFailure;
  }
}

}  // namespace diskcat::drive
