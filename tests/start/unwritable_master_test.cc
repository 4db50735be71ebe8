// A master the user may not write, with an append to it that did not finish: the start goes
// ahead, leaves the file as it is and has the run read only the bytes before the append.

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "diskcat/start_checks.h"
#include "diskcat_start.h"
#include "support/temp_directory.h"
#include "support/unfinished_append.h"

namespace diskcat::testing {
namespace {

const std::string kMaster = "[MASTER]\r\nA        TXT             1 01-05-95   9:03a\r\n";

// What cataloguer::SettleStartCatalogues said and decided, settled by a user who is not root.
std::string SettledAsNobody(const std::string& tail) {
  int report[2];
  EXPECT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(NobodyGroup()) != 0 || ::setuid(NobodyUser()) != 0) ::_exit(3);
    cataloguer::MasterAsRead master;
    const cataloguer::Refusal refusal = cataloguer::SettleStartCatalogues(tail, master);
    const std::string said = refusal ? "refused: " + *refusal
                                     : "limited " + std::to_string(master.limited) + " to " +
                                           std::to_string(master.end) + "; " + master.notice;
    (void)!::write(report[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string said;
  char buffer[512];
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) said.append(buffer, got);
  ::close(report[0]);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return said;
}

using UnwritableMasterTest = InTemporaryDirectory;

TEST_F(UnwritableMasterTest, IsReadOnlyUpToItsUnfinishedAppendAndLeftAsItIs) {
  ASSERT_EQ(::chmod(directory().c_str(), 0777), 0);
  WriteFile("master.cat", kMaster);
  ASSERT_EQ(::chmod("master.cat", 0644), 0);
  ::close(LeaveUnfinishedAppend("master.cat", "[HALF]\r\nB   "));

  EXPECT_EQ(SettledAsNobody("MASTER.CAT"),
            "limited 1 to " + std::to_string(kMaster.size()) + "; diskcat: master.cat: an append to it has not "
            "finished; only the " + std::to_string(kMaster.size()) + " bytes before it are read");
  EXPECT_EQ(FileContent("master.cat"), kMaster + "[HALF]\r\nB   ");
}

}  // namespace
}  // namespace diskcat::testing
