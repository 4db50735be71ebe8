// Every file operation that must survive a power failure, cut after each of its syncs in turn:
// after the reboot (and the settling that the next program to open the file does), each file
// holds its old bytes or its new ones, never a mixture, and nothing is left over; and once the
// operation has reported success, the new bytes are there.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalogue/catalogue_append.h"
#include "catalogue/catalogue_door.h"
#include "catalogue/working_files.h"
#include "cmd/file_copy.h"
#include "durability/power_cut_file_system.h"
#include "durability/quiet_merge.h"
#include "merge/master_replacement.h"
#include "posix/durability.h"
#include "posix/replace_file.h"
#include "support/temp_directory.h"

namespace diskcat::testing {
namespace {

using Files = std::map<std::string, std::string>;

const std::string kOldRun = "[OLD]\r\nREADME   TXT        12 01-01-90  12:00a\r\n";
const std::string kNewListing = "[NEW]\r\nGAME     EXE      4096 02-02-91   1:00p\r\n";

struct CutCase {
  const char* name;
  Files before;
  std::function<int()> operation;  // 0 when it reports success
  std::function<void()> recovery;  // what the next program to open the files does
  std::vector<Files> allowed;      // the states the files may be in after any cut
  Files after;                     // the state once the operation has reported success
};

Files With(Files files, const std::string& name, const std::string& bytes) {
  files[name] = bytes;
  return files;
}

void SettleRunCatalogue() { ASSERT_TRUE(catalogue::SettleCatalogue("dirz.udt").ok()); }

// The next merge names as the backup an old master that a cut left under a hidden name.
void KeepOldMaster() {
  struct stat status;
  ASSERT_EQ(::stat("MASTER.CAT", &status), 0);
  merge::KeepOldMasterLeftBehind("MASTER.CAT", status);
}

std::vector<CutCase> Cases() {
  const Files run{{"dirz.udt", kOldRun}};
  const Files marked{{"dirz.udt", kOldRun + "\x1A"}};
  const Files copy{{"dirx.txt", kNewListing}, {"diry.txt", "previous"}};
  const Files merge{{"MASTER.CAT", kOldRun}, {"RUN.UDT", kNewListing}};
  const Files page{{"collection.html", "<p>old page</p>"}};
  const Files merged = With(With(merge, "MASTER.CAT", kOldRun + kNewListing), "MASTER.CAT.bak", kOldRun);
  return {
      {"Append", run, [] { return catalogue::AppendBytesInPlace("dirz.udt", kNewListing); }, SettleRunCatalogue,
       {run}, {{"dirz.udt", kOldRun + kNewListing}}},
      {"AppendOverEndMark", marked, [] { return catalogue::AppendBytesInPlace("dirz.udt", kNewListing); }, SettleRunCatalogue,
       {marked}, {{"dirz.udt", kOldRun + kNewListing}}},
      {"AppendOfFiles", With(run, "dirx.txt", kNewListing), [] { return catalogue::AppendInPlace("dirz.udt", {"dirx.txt"}); },
       SettleRunCatalogue, {With(run, "dirx.txt", kNewListing)},
       {{"dirz.udt", kOldRun + kNewListing}, {"dirx.txt", kNewListing}}},
      {"Copy", copy, [] { return cmd::CopyInto("diry.txt", {"dirx.txt"}); }, [] {}, {copy},
       With(copy, "diry.txt", kNewListing)},
      {"BackupAtStart", run, [] { return catalogue::BackUpOutputCatalogue().outcome == catalogue::BackupOutcome::kKept ? 0 : 1; }, [] {},
       {run}, {{"dirz.bak", kOldRun}}},
      // Before the swap of names MASTER is the old one and there is no backup; after it, the old
      // master is the backup, named at once or by the next merge.
      {"MergeReplace", merge, MergeRunIntoMaster, KeepOldMaster, {merge}, merged},
      {"WholeFileReplace", page, [] { return posix::ReplaceFile("collection.html", "<p>new page</p>").code(); }, [] {},
       {page}, {{"collection.html", "<p>new page</p>"}}},
  };
}

class PowerCutTest : public InTemporaryDirectory, public ::testing::WithParamInterface<std::size_t> {
 protected:
  const CutCase& Case() {
    static const std::vector<CutCase> cases = Cases();
    return cases[GetParam()];
  }

  static void Lay(const Files& files) {
    for (const auto& [name, bytes] : files) WriteFile(name, bytes);
  }
};

TEST_P(PowerCutTest, EachFileIsOldOrNewAfterACutAtAnySync) {
  const CutCase& cut_case = Case();
  std::size_t syncs = 0;
  {
    Lay(cut_case.before);
    PowerCutFileSystem disk(directory(), SIZE_MAX);
    const posix::DurabilityOverride power(disk);
    ASSERT_EQ(cut_case.operation(), 0) << cut_case.name;
    syncs = disk.syncs();
    ASSERT_GT(syncs, 0u) << cut_case.name << " never syncs";
    for (const auto& [name, bytes] : FilesIn(directory())) ::unlink(name.c_str());
  }
  for (std::size_t cut = 0; cut <= syncs; ++cut) {
    Lay(cut_case.before);
    {
      PowerCutFileSystem disk(directory(), cut);
      const posix::DurabilityOverride power(disk);
      const int status = cut_case.operation();
      disk.Reboot();
      if (cut == syncs) {
        ASSERT_EQ(status, 0);
      }
    }
    cut_case.recovery();
    const Files found = FilesIn(directory());
    if (cut == syncs) {
      EXPECT_EQ(found, cut_case.after) << cut_case.name << ": power cut after it reported success";
    } else {
      bool allowed = found == cut_case.after;
      for (const Files& state : cut_case.allowed) allowed = allowed || found == state;
      EXPECT_TRUE(allowed) << cut_case.name << ": power cut after sync " << cut << " of " << syncs;
    }
    for (const auto& [name, bytes] : found) ::unlink(name.c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, PowerCutTest, ::testing::Range<std::size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return std::string(Cases()[info.param].name);
                         });

}  // namespace
}  // namespace diskcat::testing
