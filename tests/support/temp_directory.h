#pragma once
// A fresh real directory per test: the test runs inside it and leaves it removed behind itself.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace diskcat::testing {

class InTemporaryDirectory : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The directory's absolute path.
  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
  std::string previous_;
};

// Writes `bytes` as the whole content of the file `name`.
void WriteFile(const std::string& name, std::string_view bytes);
// The whole content of `name`, or "<missing>" when it cannot be read.
std::string FileContent(const std::string& name);
void MakeDirectory(const std::string& name);
// The names in `directory` but . and .., sorted.
std::vector<std::string> SortedNames(const std::string& directory);
// The names in the current directory, sorted, joined by blanks.
std::string DirectoryListing(const std::string& directory = ".");

}  // namespace diskcat::testing
