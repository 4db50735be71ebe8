// A symbolic link planted under a working file's name (in a shared directory, by another user,
// while the cataloguer waits at a prompt) never leads a write to the file it points at.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "catalogue/append_rollback.h"
#include "cmd_test_support.h"

namespace diskcat::cmd::testing {
namespace {

constexpr const char* kVictimBytes = "someone else's file\n";

struct PlantedCase {
  const char* title;
  const char* command;
  const char* link;            // the working file's name, planted as a link to the victim
  bool forged_record = false;  // a rollback record beside it that names the victim, length 0
};

const PlantedCase kPlantedLinks[] = {
    {"output redirection", "dir A:>dirx.txt", "dirx.txt"},
    {"appending redirection", "dir A:>>dirx.txt", "dirx.txt"},
    {"the append in place", "copy dirz.udt + dirx.txt dirz.udt", "dirz.udt"},
    {"the source of an append, read into the catalogue", "copy dirz.udt + dirx.txt dirz.udt", "dirx.txt"},
    {"the source of a copy", "copy dirx.txt diry.txt", "dirx.txt"},
    {"del with a record that names the victim", "del dirz.udt", "dirz.udt", true},
    {"a redirection with a record that names the victim", "dir A:>dirz.udt", "dirz.udt", true},
};

TEST(PlantedLinksTest, NoWriteGoesThroughALinkPlantedUnderAWorkingFilesName) {
  for (const PlantedCase& c : kPlantedLinks) {
    SCOPED_TRACE(c.title);
    TempDir elsewhere, dir;
    const std::string victim = elsewhere.File("victim");
    WriteFile(victim, kVictimBytes);
    WriteFile(dir.File("dirx.txt"), "a listing\r\n");
    WriteFile(dir.File("dirz.udt"), "[EARLIER]\r\n");
    ::unlink(dir.File(c.link).c_str());
    ASSERT_EQ(0, ::symlink(victim.c_str(), dir.File(c.link).c_str()));
    if (c.forged_record) {
      struct stat info {};
      ASSERT_EQ(0, ::stat(victim.c_str(), &info));
      const catalogue::AppendRollback forged{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), 0,
                                  false};
      WriteFile(catalogue::RollbackRecordPath(dir.File(c.link)), catalogue::EncodeRollback(forged));
    }
    RunOptions options;
    options.cwd = dir.path();
    const RunResult run = Interpreter(c.command, dir.File("a.img"), options);

    EXPECT_NE(0, run.status);
    if (!c.forged_record) {
      EXPECT_NE(std::string::npos, (run.out + run.err).find("Access denied")) << run.out << run.err;
    }
    EXPECT_EQ(kVictimBytes, ReadFile(victim));
    for (const char* own : {"dirz.udt", "diry.txt"}) {
      if (own != std::string(c.link)) {
        EXPECT_EQ(std::string::npos, ReadFile(dir.File(own)).find(kVictimBytes)) << own;
      }
    }
    struct stat link {};
    EXPECT_EQ(0, ::lstat(dir.File(c.link).c_str(), &link));
    EXPECT_TRUE(S_ISLNK(link.st_mode) || c.forged_record) << "the link is left for the owner to see";
  }
}

}  // namespace
}  // namespace diskcat::cmd::testing
