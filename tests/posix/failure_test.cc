// The thrown error reaches whoever catches it whole, whatever it is caught as.

#include "posix/failure.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

#include <gtest/gtest.h>

namespace diskcat::posix {
namespace {

TEST(FailureTest, KeepsTheCodePathAndReasonForTheProgramToWord) {
  try {
    // Failure carries the whole Error, so a catcher reads code, path and reason one by one through
    // error() and need not take the message apart.
    throw Failure(ErrorWithReason(EIO, "MASTER.CAT", "a line too long"));
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.error().code(), EIO);
    EXPECT_EQ(failure.error().path(), "MASTER.CAT");
    EXPECT_EQ(failure.error().Reason(), "a line too long");
  }
}

TEST(FailureTest, CaughtAsAnyExceptionItSaysTheMessage) {
  try {
    throw Failure(ErrorOf(ENOSPC, "cats/dirz.udt"));
  } catch (const std::exception& failure) {
    // Through the base class only what() is left, and it gives the path, ": " and the system text.
    EXPECT_EQ(std::string(failure.what()), std::string("cats/dirz.udt: ") + std::strerror(ENOSPC));
  }
}

}  // namespace
}  // namespace diskcat::posix
