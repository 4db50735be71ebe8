/*
 * Turns error numbers into message text, and Linux errno values into those numbers. SystemError's
 * constructor calls the first for its what() text; TextFile passes the errno of a failed read,
 * truncate, flush or close through the second and throws the result. Neither function keeps state.
 */
#include "dos/system_error.h"

#include <cerrno>

namespace diskcat::dos {

std::string ErrorMessage(int number) {
  switch (number) {
    case kIllegalFunctionCall: return "Illegal function call";
    case kOutOfMemory: return "Out of memory";
    case kOutOfStringSpace: return "Out of string space";
    case kBadFileNameOrNumber: return "Bad file name or number";
    case kFileNotFound: return "File not found";
    case kBadFileMode: return "Bad file mode";
    case kFileAlreadyOpen: return "File already open";
    case kDeviceIoError: return "Device I/O error";
    case kDiskFull: return "Disk full";
    case kInputPastEndOfFile: return "Input past end of file";
    case kBadFileName: return "Bad file name";
    case kTooManyFiles: return "Too many files";
    case kPermissionDenied: return "Permission denied";
    case kDiskNotReady: return "Disk not ready";
    case kDiskMediaError: return "Disk-media error";
    case kPathFileAccessError: return "Path/File access error";
    case kPathNotFound: return "Path not found";
    default: return "Unprintable error";
  }
}

// Zero gets no case of its own: it would fall to the default and come back as 75, so callers check
// for failure first.
int ErrorFromErrno(int err, bool missing_directory) {
  switch (err) {
    case ENOENT: return missing_directory ? kPathNotFound : kFileNotFound;
    // Something used as a directory is not one, so the answer is 76 whatever `missing_directory`
    // says.
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ELOOP: return kPermissionDenied;  // a symbolic link where none is followed
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return kDiskFull;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case ENOMEDIUM:
    case ENXIO: return kDiskNotReady;
    case EIO: return kDeviceIoError;
    case ENOMEM: return kOutOfMemory;
    case ENAMETOOLONG: return kBadFileName;
    default: return kPathFileAccessError;
  }
}

}  // namespace diskcat::dos
