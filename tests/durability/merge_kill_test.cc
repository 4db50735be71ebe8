// A merge killed at each of its steps, before and after each sync: MASTER holds the old catalogue
// or the new one, and once it holds the new one the backup is the old master's bytes (after the
// next merge has named what a kill left hidden), in a file of its own that no later write to
// MASTER reaches.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "durability/quiet_merge.h"
#include "posix/durability.h"
#include "support/temp_directory.h"

namespace diskcat::testing {
namespace {

const std::string kOldMaster = "[OLD]\r\nREADME   TXT        12 01-01-90  12:00a\r\n";
const std::string kRun = "[OLD]\r\nGAME     EXE      4096 02-02-91   1:00p\r\n[NEW]\r\nA        TXT         1 03-03-93   3:00a\r\n";
const std::string kNewMaster = kRun;

// The kernel's syncs, counted; the process dies at sync number `kill_at`, before or after it.
class KillingDurability : public posix::Durability {
 public:
  KillingDurability(std::size_t kill_at, bool after) : kill_at_(kill_at), after_(after) {}
  int SyncFile(int fd) override { return Step([&] { return posix::KernelDurability().SyncFile(fd); }); }
  int SyncFileData(int fd) override { return Step([&] { return posix::KernelDurability().SyncFileData(fd); }); }
  int SyncDirectory(const std::string& directory) override {
    return Step([&] { return posix::KernelDurability().SyncDirectory(directory); });
  }
  std::size_t syncs() const { return syncs_; }

 private:
  template <typename Sync>
  int Step(Sync sync) {
    const bool here = syncs_++ == kill_at_;
    if (here && !after_) ::raise(SIGKILL);
    const int status = sync();
    if (here) ::raise(SIGKILL);
    return status;
  }

  std::size_t kill_at_;
  bool after_;
  std::size_t syncs_ = 0;
};

ino_t InodeOf(const std::string& name) {
  struct stat info;
  return ::stat(name.c_str(), &info) == 0 ? info.st_ino : 0;
}

class MergeKillTest : public InTemporaryDirectory {
 protected:
  void Lay() {
    for (const std::string& name : SortedNames(".")) ::unlink(name.c_str());
    WriteFile("MASTER.CAT", kOldMaster);
    WriteFile("RUN.UDT", kRun);
  }

  // Runs the merge in a child that dies at sync `kill_at`; true when it did die there.
  static bool MergeKilledAt(std::size_t kill_at, bool after) {
    const pid_t child = ::fork();
    if (child == 0) {
      KillingDurability durability(kill_at, after);
      const posix::DurabilityOverride override(durability);
      ::_exit(MergeRunIntoMaster());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
};

TEST_F(MergeKillTest, TheBackupIsTheOldMasterWhateverStepTheMergeIsKilledAt) {
  Lay();
  std::size_t syncs = 0;
  {
    KillingDurability counting(SIZE_MAX, false);
    const posix::DurabilityOverride override(counting);
    ASSERT_EQ(MergeRunIntoMaster(), 0);
    syncs = counting.syncs();
  }
  ASSERT_GE(syncs, 3u);  // the new master, the swap of names, the backup's name
  for (std::size_t kill_at = 0; kill_at < syncs; ++kill_at) {
    for (const bool after : {false, true}) {
      SCOPED_TRACE("killed " + std::string(after ? "after" : "before") + " sync " + std::to_string(kill_at));
      Lay();
      ASSERT_TRUE(MergeKilledAt(kill_at, after));
      const std::string master = FileContent("MASTER.CAT");
      ASSERT_TRUE(master == kOldMaster || master == kNewMaster) << master;
      // The next merge names what the kill left; merging the same run again changes nothing more.
      ASSERT_EQ(MergeRunIntoMaster(), 0);
      EXPECT_EQ(FileContent("MASTER.CAT"), kNewMaster);
      EXPECT_EQ(FileContent("MASTER.CAT.bak"), kOldMaster);
      EXPECT_EQ(DirectoryListing(), "MASTER.CAT MASTER.CAT.bak RUN.UDT");
      EXPECT_NE(InodeOf("MASTER.CAT.bak"), InodeOf("MASTER.CAT"));
      WriteFile("MASTER.CAT", kNewMaster + kOldMaster);
      EXPECT_EQ(FileContent("MASTER.CAT.bak"), kOldMaster);
    }
  }
}

TEST_F(MergeKillTest, AnOldMasterLeftHiddenAfterTheSwapIsNamedByTheNextMerge) {
  // As a kill right after the swap leaves it: the old master under the name that carries the
  // new master's inode number.
  Lay();
  WriteFile("new", kNewMaster);
  const std::string hidden = ".MASTER.CAT.tmp-" + std::to_string(InodeOf("new"));
  ASSERT_EQ(::rename("MASTER.CAT", hidden.c_str()), 0);
  ASSERT_EQ(::rename("new", "MASTER.CAT"), 0);
  WriteFile("MASTER.CAT.bak", "an older backup");
  ASSERT_EQ(MergeRunIntoMaster(), 0);
  EXPECT_EQ(FileContent("MASTER.CAT.bak.2"), kOldMaster);
  EXPECT_EQ(FileContent("MASTER.CAT.bak"), "an older backup");
  EXPECT_EQ(DirectoryListing(), "MASTER.CAT MASTER.CAT.bak MASTER.CAT.bak.2 RUN.UDT");
}

}  // namespace
}  // namespace diskcat::testing
