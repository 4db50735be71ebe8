// The error numbers' messages, and which error an operating-system failure becomes.

#include "dos/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace diskcat::dos;

namespace diskcat {
namespace {

struct MessageCase {
  int number;
  const char* message;
};

// The last row takes numbers outside the table, among them 56, which lies between two known ones,
// so a gap must give the fallback text and not a neighbour's message.
TEST(SystemErrorTest, EveryErrorNumberHasItsMessageOthersAreUnprintable) {
  const MessageCase cases[] = {
      {5, "Illegal function call"}, {7, "Out of memory"}, {14, "Out of string space"},
      {52, "Bad file name or number"}, {53, "File not found"}, {54, "Bad file mode"},
      {55, "File already open"}, {57, "Device I/O error"}, {61, "Disk full"},
      {62, "Input past end of file"}, {64, "Bad file name"}, {67, "Too many files"},
      {70, "Permission denied"}, {71, "Disk not ready"}, {72, "Disk-media error"},
      {75, "Path/File access error"}, {76, "Path not found"},
      {0, "Unprintable error"}, {1, "Unprintable error"}, {56, "Unprintable error"}, {255, "Unprintable error"},
  };
  for (const MessageCase& c : cases) {
    EXPECT_EQ(ErrorMessage(c.number), c.message) << "error " << c.number;
    // The exception must carry the same text as the lookup. what() returns a C string, so the
    // characters are compared and not the pointers.
    EXPECT_STREQ(SystemError(c.number).what(), c.message) << "error " << c.number;
  }
}

struct ErrnoCase {
  const char* name;
  int errno_value;
  int error;
};

// Several errno values share one error: EACCES, EPERM and EROFS all become permission denied. A
// caller therefore cannot get the errno value back from the result.
TEST(SystemErrorTest, OperatingSystemFailuresMapOntoTheSystemsErrors) {
  const ErrnoCase cases[] = {
      {"ENOENT", ENOENT, kFileNotFound},   {"EACCES", EACCES, kPermissionDenied},
      {"EPERM", EPERM, kPermissionDenied}, {"EROFS", EROFS, kPermissionDenied},
      {"ENOSPC", ENOSPC, kDiskFull},       {"EFBIG", EFBIG, kDiskFull},
      {"EMFILE", EMFILE, kTooManyFiles},   {"ENFILE", ENFILE, kTooManyFiles},
      {"ENOMEDIUM", ENOMEDIUM, kDiskNotReady}, {"ENXIO", ENXIO, kDiskNotReady},
      {"EIO", EIO, kDeviceIoError},        {"ENOMEM", ENOMEM, kOutOfMemory},
      {"EISDIR", EISDIR, kPathFileAccessError}, {"EBUSY", EBUSY, kPathFileAccessError},
  };
  for (const ErrnoCase& c : cases) EXPECT_EQ(ErrorFromErrno(c.errno_value), c.error) << c.name;
  // ENOENT alone cannot tell a missing file from a missing directory, so the caller says which by
  // the second argument; left out, it means a file.
  EXPECT_EQ(ErrorFromErrno(ENOENT, true), kPathNotFound) << "ENOENT for a missing directory";
}

}  // namespace
}  // namespace diskcat
