/*
 * Gives each test a directory of its own and small helpers for files in it. SetUp creates the
 * directory and makes it the current one, so the helpers can take plain names; TearDown goes back
 * and then removes the tree in two walks, the first restoring permissions and the second deleting.
 */
#include "temp_directory.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace diskcat::testing {
namespace {

// Deletes files and emptied directories alike; the walk must be depth-first, as a directory has to
// be empty by its turn.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

int MakeRemovable(const char* path, const struct stat* info, int, struct FTW*) {
  // Entries can be deleted only from a directory its owner may write to and search, and tests
  // change modes.
  if (S_ISDIR(info->st_mode)) ::chmod(path, 0700);
  return 0;
}

}  // namespace

void InTemporaryDirectory::SetUp() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/diskcat-services-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << "mkdtemp " << pattern;
  directory_ = pattern;
  char* here = ::getcwd(nullptr, 0);
  ASSERT_NE(here, nullptr);
  previous_ = here;
  std::free(here);
  ASSERT_EQ(::chdir(directory_.c_str()), 0);
}

void InTemporaryDirectory::TearDown() {
  // Empty when SetUp failed before it had noted where to return to.
  if (!previous_.empty()) {
    EXPECT_EQ(::chdir(previous_.c_str()), 0);
  }
  if (directory_.empty()) return;
  ::nftw(directory_.c_str(), MakeRemovable, 16, FTW_PHYS);
  ::nftw(directory_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "writing " << name;
}

std::string FileContent(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void MakeDirectory(const std::string& name) { ASSERT_EQ(::mkdir(name.c_str(), 0755), 0) << name; }

std::vector<std::string> SortedNames(const std::string& directory) {
  std::vector<std::string> names;
  // A directory that cannot be opened gives an empty list, just like one without entries.
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  // readdir promises no order; sorting makes two listings comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string DirectoryListing(const std::string& directory) {
  std::string joined;
  for (const std::string& name : SortedNames(directory)) joined += (joined.empty() ? "" : " ") + name;
  return joined;
}

}  // namespace diskcat::testing
