#include "shell/own_directory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace diskcat {
namespace {

TEST(OwnDirectoryTest, IsTheDirectoryTheTestProgramWasBuiltIn) {
  const std::string directory = shell::OwnDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_NE(directory.back(), '/');
  // The shell tests are built beside the test tool directory, wherever the build tree is.
  EXPECT_EQ(std::filesystem::path(directory), std::filesystem::canonical(DISKCAT_TEST_TOOLS));
}

}  // namespace
}  // namespace diskcat
