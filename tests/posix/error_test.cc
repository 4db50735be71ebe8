// The error value the lower layers hand to the programs' edges.

#include "posix/error.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace diskcat::posix {
namespace {

TEST(ErrorTest, SuccessSaysNothing) {
  const Error none;
  EXPECT_TRUE(none.ok());
  EXPECT_EQ(none.code(), 0);
  EXPECT_EQ(none.Message(), "");
  // Code 0 is a success even with a path attached, so a path alone never turns a result into a
  // failure.
  EXPECT_TRUE(ErrorOf(0, "MASTER.CAT").ok());
}

TEST(ErrorTest, MessageNamesThePathThenTheSystemText) {
  struct {
    int code;
    const char* path;
    std::string message;
  } const cases[] = {
      {ENOENT, "cats/MASTER.CAT", std::string("cats/MASTER.CAT: ") + std::strerror(ENOENT)},
      {EACCES, "/home/a b/dirz.udt", std::string("/home/a b/dirz.udt: ") + std::strerror(EACCES)},
      {ENOSPC, "", std::strerror(ENOSPC)},  // no path: the text alone, no stray ": "
  };
  for (const auto& c : cases) {
    const Error error = ErrorOf(c.code, c.path);
    EXPECT_FALSE(error.ok()) << c.path;
    EXPECT_EQ(error.code(), c.code) << c.path;
    EXPECT_EQ(error.path(), c.path);
    // Reason() is the system text alone; Message() puts the path and ": " in front of it, but only
    // when the path is not empty.
    EXPECT_EQ(error.Reason(), std::strerror(c.code));
    EXPECT_EQ(error.Message(), c.message);
  }
}

TEST(ErrorTest, AGivenReasonReplacesTheSystemTextButKeepsTheCode) {
  const Error error = ErrorWithReason(EISDIR, "cats", "is a directory, not a catalogue");
  EXPECT_FALSE(error.ok());
  EXPECT_EQ(error.code(), EISDIR);
  EXPECT_EQ(error.Message(), "cats: is a directory, not a catalogue");
  // A failure without an errno of its own is still a failure.
  const Error damaged = ErrorWithReason(0, "dirz.udt", "its rollback record is damaged");
  // The code is 0 here too, so ok() cannot go by the code alone: the reason given is what makes
  // this a failure.
  EXPECT_FALSE(damaged.ok());
  EXPECT_EQ(damaged.Message(), "dirz.udt: its rollback record is damaged");
}

TEST(ErrorTest, NamedAtAnotherPathItKeepsItsCodeAndReason) {
  // The error is made without a path, and At() supplies one, so the same system text gains
  // "scan.json: " in front.
  const Error written = ErrorOf(ENOSPC).At("scan.json");
  EXPECT_EQ(written.code(), ENOSPC);
  EXPECT_EQ(written.Message(), std::string("scan.json: ") + std::strerror(ENOSPC));
  // At() replaces a path that is already there: the temporary name is gone from the message, while
  // the code and the given reason stay.
  const Error damaged = ErrorWithReason(EIO, ".MASTER.CAT.tmp", "cut short").At("MASTER.CAT");
  EXPECT_EQ(damaged.code(), EIO);
  EXPECT_EQ(damaged.Message(), "MASTER.CAT: cut short");
  // Giving a success a path leaves it a success.
  EXPECT_TRUE(Error().At("MASTER.CAT").ok());
}

}  // namespace
}  // namespace diskcat::posix
