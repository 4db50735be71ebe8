// The main of every test suite: a suite is a program like any other, so the roles it links (its
// own test roles, and those of the code it tests) run in it when a sandbox starts it again.

#include <gtest/gtest.h>

#include "posix/sandbox_role.h"

int main(int argc, char** argv) {
  if (const std::optional<int> status = diskcat::posix::RunRoleIfRequested(argc, argv)) return *status;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
