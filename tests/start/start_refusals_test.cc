// Starts that must be refused: the real diskcat, with a terminal, in a directory that it must
// leave exactly as it found it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/append_rollback.h"
#include "catalogue/backup_name.h"
#include "diskcat/command_tail.h"
#include "diskcat/start_checks.h"
#include "diskcat_start.h"
#include "directory_snapshot.h"
#include "posix/directory_lock.h"
#include "dos/dos_path.h"
#include "support/temp_directory.h"
#include "support/unfinished_append.h"

namespace diskcat::testing {
namespace {

// Not empty, which matters: a catalogue with content has to be kept as a backup, and the backup
// cases depend on that.
const std::string kEarlierRun = "[OLDDISK]\r\nOLD      TXT             3 01-05-95   9:03a\r\n";

// One row of the table below. prepare runs with the temporary directory as the current one, so it
// can use plain file names; the path it is handed serves for changing the directory's own mode.
struct RefusalCase {
  const char* name;
  std::vector<std::string> arguments;
  void (*prepare)(const std::string& directory);
  const char* message;  // a part of what standard error must say
  std::map<std::string, std::string> environment{};
  bool as_nobody = false;
  const char* absent = nullptr;  // a part standard error must not say
};

// Takes the directory without using it, so that it fits RefusalCase::prepare as it stands.
void MasterOnly(const std::string&) { WriteFile("master.cat", ""); }
void MakeFifo(const char* name) { ASSERT_EQ(::mkfifo(name, 0644), 0) << name; }
void EarlierRun() { WriteFile("dirz.udt", kEarlierRun); }
// dirz.udt as an append killed part-way left it: its rollback record in place, a tail after it.
void CutShortAppend(const std::string& directory) {
  MasterOnly(directory);
  // The file has to exist before LeaveUnfinishedAppend, which takes the device, inode and size for
  // the record from it.
  EarlierRun();
  ::close(LeaveUnfinishedAppend("dirz.udt", "[HALF]\r\n"));
}

// Fields left out at the end of a row keep their defaults: no extra environment, run as the test's
// own user, no forbidden text. The first field becomes part of the test's name, so it must be
// unique and made of letters, digits and underscores.
const RefusalCase kCases[] = {
    {"NoArgumentPrintsTheUsage", {}, MasterOnly, "usage: diskcat MASTER-CATALOGUE"},
    {"TwoArgumentsAskForQuotes", {"my", "cats.cat"}, MasterOnly, "a name with blanks is given quoted"},
    {"AnEmptyArgumentNamesNothing", {""}, MasterOnly, "cannot open master catalogue : no name given"},
    {"AMissingMasterIsShownAsTyped", {"NoSuch.Cat"}, MasterOnly,
     "cannot open master catalogue NoSuch.Cat: No such file or directory"},
    {"AMissingMasterWithBlanksIsShownWhole", {"My Cats.cat"}, MasterOnly, "master catalogue My Cats.cat: "},
    {"AMasterWithABadDosName", {"a+b.cat"}, MasterOnly, "cannot open master catalogue a+b.cat: Bad file name"},
    {"AMasterThatIsADirectory", {"CatDir"}, [](const std::string&) { MakeDirectory("CatDir"); },
     "the master catalogue CatDir is a directory"},
    {"AMasterThatIsAFifoDoesNotBlock", {"pipe.cat"}, [](const std::string&) { MakeFifo("pipe.cat"); },
     "the master catalogue pipe.cat is a FIFO"},
    {"AMasterThatIsADevice", {"/dev/zero"}, MasterOnly, "the master catalogue /dev/zero is a device"},
    {"TheLastRunsCatalogueAsMaster", {"dirz.udt"}, [](const std::string&) { EarlierRun(); },
     "dirz.udt is this run's working file dirz.udt, not a master catalogue; first: mv -n dirz.udt MASTER.CAT"},
    // Followed, the advice must never replace a master that is there.
    {"TheLastRunsCatalogueBesideAMaster", {"dirz.udt"},
     [](const std::string&) {
       EarlierRun();
       // Two names are taken, so the advice has to count past both: MASTER.CAT, MASTER2.CAT, then
       // MASTER3.CAT, which is free.
       WriteFile("MASTER.CAT", "[OLD]\r\n");
       WriteFile("MASTER2.CAT", "[OLD]\r\n");
     },
     "first: mv -n dirz.udt MASTER3.CAT, or add it to MASTER.CAT: diskcat-merge MASTER.CAT dirz.udt"},
    {"TheLastRunsCatalogueInCapitalsAsMaster", {"DIRZ.UDT"}, [](const std::string&) { EarlierRun(); },
     "DIRZ.UDT is this run's working file dirz.udt"},
    // The advice names the files as they are on the disk, whatever their case.
    {"TheAdviceNamesTheCatalogueAsItIsOnTheDisk", {"dirz.udt"},
     [](const std::string&) { WriteFile("DIRZ.UDT", kEarlierRun); }, "first: mv -n DIRZ.UDT MASTER.CAT"},
    {"TheAdviceSeesAMasterInSmallLetters", {"dirz.udt"},
     [](const std::string&) {
       EarlierRun();
       // In small letters the file still occupies MASTER.CAT, so the move is advised to
       // MASTER2.CAT, while the merge command keeps the spelling found on the disk.
       WriteFile("master.cat", "[OLD]\r\n");
     },
     "first: mv -n dirz.udt MASTER2.CAT, or add it to master.cat: diskcat-merge master.cat dirz.udt"},
    {"TheAdviceMovesAnUnfinishedAppendAlong", {"dirz.udt"},
     [](const std::string&) {
       // The record has to move with its file, or the append could not be undone under the new
       // name. It identifies the file by device and inode, and a rename within the directory keeps
       // both.
       EarlierRun();
       ::close(LeaveUnfinishedAppend("dirz.udt", "[HALF]\r\n"));
     },
     "first: mv -n dirz.udt MASTER.CAT && mv -n .dirz.udt.rollback .MASTER.CAT.rollback"},
    {"ANewMastersNameHasNoLeadingBlanks", {" x.cat"}, MasterOnly, "(a new collection: touch x.cat)"},
    {"AHardLinkToTheLastRunsCatalogueAsMaster", {"cats.cat"},
     [](const std::string&) {
       EarlierRun();
       // A second name for the same inode: comparing names would miss it, so the files themselves
       // have to be compared.
       ASSERT_EQ(::link("dirz.udt", "cats.cat"), 0);
     },
     "cats.cat is this run's working file dirz.udt"},
    {"TheListingAsMaster", {"Dirx.Txt"}, [](const std::string&) { WriteFile("dirx.txt", "[DISK]\r\n"); },
     "Dirx.Txt is this run's working file dirx.txt, not a master catalogue; first: cp -n dirx.txt MASTER.CAT"},
    {"ThePreviousListingAsMaster", {"diry.txt"}, [](const std::string&) { WriteFile("diry.txt", "[DISK]\r\n"); },
     "diry.txt is this run's working file diry.txt"},
    {"TheBackupNameIsADirectory", {"master.cat"},
     [](const std::string& d) {
       MasterOnly(d);
       EarlierRun();
       MakeDirectory("dirz.bak");
     },
     "dirz.bak is a directory, where diskcat keeps a file"},
    {"ANumberedBackupIsAFifo", {"master.cat"},
     [](const std::string& d) {
       MasterOnly(d);
       // No dirz.udt exists here, so the numbered names are checked even when there is no
       // catalogue to back up.
       MakeFifo("dirz.b42");
     },
     "dirz.b42 is a FIFO"},
    {"TheOutputCatalogueIsAFifo", {"master.cat"},
     [](const std::string& d) {
       MasterOnly(d);
       MakeFifo("dirz.udt");
     },
     "dirz.udt is a FIFO, where diskcat keeps a file"},
    {"ThePreviousListingIsADirectory", {"master.cat"},
     [](const std::string& d) {
       MasterOnly(d);
       MakeDirectory("diry.txt");
     },
     "diry.txt is a directory, where diskcat keeps a file"},
    {"TheBackupNameIsABrokenLink", {"master.cat"},
     [](const std::string& d) {
       MasterOnly(d);
       EarlierRun();
       // The target does not exist, so a check that followed the link would take dirz.bak for a
       // free name.
       ASSERT_EQ(::symlink("gone", "dirz.bak"), 0);
     },
     "dirz.bak is a symbolic link"},
    // A link would have the run write into the file it points at.
    {"AWorkingFileThatIsALinkToAnotherFile", {"master.cat"},
     [](const std::string& d) {
       MasterOnly(d);
       // The snapshot holds this file's bytes too, so a write through the link would show up as a
       // difference.
       WriteFile("precious.txt", "kept as it is");
       ASSERT_EQ(::symlink("precious.txt", "diry.txt"), 0);
     },
     "diry.txt is a symbolic link, where diskcat keeps a file"},
    {"EveryBackupNameIsTaken", {"master.cat"},
     [](const std::string& d) {
       MasterOnly(d);
       EarlierRun();
       // Fills each name the backup can take, and gives every file its own content, so that an
       // overwritten or swapped one is noticed.
       for (const std::string& name : catalogue::BackupNames()) WriteFile(name, "kept " + name);
     },
     "every backup name (dirz.bak, dirz.b01 ... dirz.b99) is taken"},
    // Refused before the append is undone: the refused start changes nothing.
    {"NoBackupNameAndAnAppendCutShort", {"master.cat"},
     [](const std::string& d) {
       // The tail and the rollback record are both part of the snapshot, so undoing the append
       // before the refusal would fail the comparison.
       CutShortAppend(d);
       for (const std::string& name : catalogue::BackupNames()) WriteFile(name, "kept " + name);
     },
     "every backup name (dirz.bak, dirz.b01 ... dirz.b99) is taken"},
    {"NoBackupNameAndTheMastersAppendCutShort", {"master.cat"},
     [](const std::string&) {
       // Here the master carries the unfinished append and dirz.udt is whole, the reverse of the
       // case above.
       WriteFile("master.cat", "[MASTER]\r\n");
       ::close(LeaveUnfinishedAppend("master.cat", "[HALF]\r\n"));
       EarlierRun();
       for (const std::string& name : catalogue::BackupNames()) WriteFile(name, "kept " + name);
     },
     "every backup name (dirz.bak, dirz.b01 ... dirz.b99) is taken"},
    {"AMissingInterpreter", {"master.cat"}, MasterOnly, "cannot find the command interpreter nosuch-cmd",
     {{"COMSPEC", "nosuch-cmd"}}},
    // Undone by a start that has passed every other check: a record that does not fit is not.
    {"ARecordOfAnotherFileIsNeverApplied", {"master.cat"},
     [](const std::string& d) {
       MasterOnly(d);
       EarlierRun();
       // A well-formed record for device 1, inode 2 and size 3, which does not describe the
       // dirz.udt just written.
       WriteFile(".dirz.udt.rollback", catalogue::EncodeRollback({1, 2, 3, false}));
     },
     "diskcat: dirz.udt: the record of an unfinished append, .dirz.udt.rollback, belongs to another file"},
    // Refused on the master's record before the run's append is undone.
    {"ABadMasterRecordLeavesTheRunsAppend", {"master.cat"},
     [](const std::string& d) {
       CutShortAppend(d);
       // Only the master's record is foreign; the one for dirz.udt fits, and must still be there
       // after the refusal.
       WriteFile(".master.cat.rollback", catalogue::EncodeRollback({1, 2, 3, false}));
     },
     "diskcat: master.cat: the record of an unfinished append, .master.cat.rollback, belongs to another file"},
    // The append is undone only by a start that goes ahead.
    {"AStartRefusedLeavesAnUnfinishedAppendAlone", {"master.cat"}, CutShortAppend,
     "cannot find the command interpreter nosuch-cmd", {{"COMSPEC", "nosuch-cmd"}}},
    {"AnInterpreterThatIsADirectory", {"master.cat"}, MasterOnly, "the command interpreter . is a directory",
     {{"COMSPEC", "."}}},
    {"AnInterpreterThatMayNotBeRun", {"master.cat"},
     [](const std::string& d) {
       MasterOnly(d);
       // WriteFile creates files without execute permission, so the interpreter is found but
       // cannot be run.
       WriteFile("plain-cmd", "#!/bin/sh\n");
     },
     "cannot run the command interpreter plain-cmd: Permission denied", {{"COMSPEC", "plain-cmd"}}},
    // As any user other than root meets them.
    {"AnUnreadableMaster", {"master.cat"},
     [](const std::string& d) {
       // The directory starts as 0700. Opened to everyone, it leaves the master's mode of 0600 as
       // the reason for the refusal. The message must not suggest a new collection, since the
       // master exists.
       ASSERT_EQ(::chmod(d.c_str(), 0777), 0);
       WriteFile("master.cat", "[DISK]\r\n");
       ASSERT_EQ(::chmod("master.cat", 0600), 0);
     },
     "cannot open master catalogue master.cat: Permission denied", {}, true, "a new collection"},
    {"AnUnwritableDirectory", {"master.cat"},
     [](const std::string& d) {
       // With 0755 another user may enter and read the directory but create nothing in it.
       ASSERT_EQ(::chmod(d.c_str(), 0755), 0);
       MasterOnly(d);
       EarlierRun();
     },
     "cannot write in the current directory", {}, true},
    {"ABackupRefusedInAnotherUsersStickyFolder", {"master.cat"},
     [](const std::string& d) {
       // In a sticky directory anyone may create files, but renaming one takes its owner or the
       // directory's. dirz.udt belongs to the test's user, so moving it to a backup fails.
       ASSERT_EQ(::chmod(d.c_str(), 01777), 0);
       MasterOnly(d);
       EarlierRun();
     },
     "cannot keep the earlier catalogue dirz.udt as a backup: Operation not permitted", {}, true},
    {"AListingFileThatMayNotBeWritten", {"master.cat"},
     [](const std::string& d) {
       ASSERT_EQ(::chmod(d.c_str(), 0777), 0);
       MasterOnly(d);
       WriteFile("diry.txt", "\r\n");
       // The directory is writable, so the listing's own mode of 0444 is what stops the run.
       ASSERT_EQ(::chmod("diry.txt", 0444), 0);
     },
     "cannot write diry.txt: Permission denied", {}, true},
    // An empty catalogue is written in place, not moved to a backup.
    {"AnotherUsersEmptyCatalogueInAStickyFolder", {"master.cat"},
     [](const std::string& d) {
       ASSERT_EQ(::chmod(d.c_str(), 01777), 0);
       MasterOnly(d);
       // Being empty, it needs no rename, so the sticky bit is not what refuses: the run lacks
       // write permission on another user's file.
       WriteFile("dirz.udt", "");
     },
     "cannot write dirz.udt: Permission denied", {}, true},
};

// Names the case in test listings; the default would print the case's bytes.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class StartRefusalTest : public InTemporaryDirectory, public ::testing::WithParamInterface<RefusalCase> {};

// Each case is prepared, recorded in a snapshot, run and compared with that snapshot. Since the
// snapshot holds modes, owners and contents, a file created, removed, rewritten or given another
// mode by the refused start fails the test.
TEST_P(StartRefusalTest, IsToldOnOneLineAndChangesNothing) {
  const RefusalCase& c = GetParam();
  c.prepare(directory());
  // An ASSERT inside prepare returns from that function alone, so the test has to stop itself when
  // the preparation failed.
  if (::testing::Test::HasFatalFailure()) return;
  const std::string before = DirectorySnapshot(directory());

  const DiskcatEnd end = StartDiskcat(directory(), {c.arguments, c.environment, c.as_nobody});

  // Status 2 is the refusal; it cannot be confused with StartDiskcat's own 126, 127 or -1.
  EXPECT_EQ(end.status, 2) << end.error_output;
  EXPECT_NE(end.error_output.find(c.message), std::string::npos) << end.error_output;
  // Without arguments the usage text is printed, which is exempt from the prefix and the one-line
  // form.
  const bool usage = c.arguments.empty();
  if (!usage) {
    // rfind from position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(end.error_output.rfind("diskcat: ", 0), 0u) << end.error_output;
    // The first newline must also be the last character, which rules out a second line and a
    // missing line end.
    EXPECT_EQ(end.error_output.find('\n'), end.error_output.size() - 1) << "one line: " << end.error_output;
  }
  if (c.absent != nullptr) {
    EXPECT_EQ(end.error_output.find(c.absent), std::string::npos) << end.error_output;
  }
  EXPECT_EQ(end.terminal_output, "") << "the screen was touched";
  EXPECT_EQ(DirectorySnapshot(directory()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartRefusalTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// The command of an advice, as a user copies it: after "first: " up to its explanation, or the
// touch of a new collection.
std::string AdvisedCommand(const std::string& refusal) {
  if (const std::size_t first = refusal.find("first: "); first != std::string::npos) {
    const std::size_t from = first + 7;
    // The command ends at whichever explanation comes first. A marker not found gives npos, the
    // largest value, so the other one wins, and with neither the rest of the text is taken.
    // "first: mv -n dirz.udt MASTER3.CAT, or add it" yields "mv -n dirz.udt MASTER3.CAT".
    return refusal.substr(from, std::min(refusal.find(" (", from), refusal.find(", or", from)) - from);
  }
  const std::string touch = "(a new collection: ";
  // Expects this form to be present when "first: " is not: "(a new collection: touch x.cat)"
  // yields "touch x.cat".
  const std::size_t from = refusal.find(touch) + touch.size();
  return refusal.substr(from, refusal.find(')', from) - from);
}

class FollowedAdviceTest : public InTemporaryDirectory {};

// Carries out the advice of a real refusal in a shell, then makes the checks of the next start in
// this process. They must pass, and the master must hold the expected bytes, so advice that loses
// data or leads to another refusal fails.
TEST_F(FollowedAdviceTest, LeadsToAStartThatFindsItsMasterWhole) {
  const struct {
    const char* what;
    std::string typed;
    void (*prepare)();
    std::string master;  // as typed at the next start
    std::string content;
  } cases[] = {
      {"the last run's catalogue", "dirz.udt", [] { EarlierRun(); }, "MASTER.CAT", kEarlierRun},
      {"the last run's catalogue in capitals", "dirz.udt", [] { WriteFile("DIRZ.UDT", kEarlierRun); }, "MASTER.CAT",
       kEarlierRun},
      {"an unfinished append to it",
       "dirz.udt",
       [] {
         EarlierRun();
         ::close(LeaveUnfinishedAppend("dirz.udt", "[HALF]\r\n"));
       },
       "MASTER.CAT", kEarlierRun},
      {"a new collection named with a leading blank", " x.cat", [] {}, " x.cat", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one directory, so each begins by emptying it. SortedNames includes dot
    // files, so rollback records go too; unlink removes no directories, so a case must not create
    // one.
    for (const std::string& name : SortedNames(".")) ASSERT_EQ(::unlink(name.c_str()), 0) << name;
    c.prepare();
    const cataloguer::Refusal refusal = cataloguer::CheckMasterCatalogue(c.typed, cataloguer::MakeCommandTail(c.typed));
    ASSERT_TRUE(refusal);
    // The commands use relative names and run in the temporary directory, which is the current
    // one. Parts joined by && must all succeed for a status of 0.
    ASSERT_EQ(std::system(AdvisedCommand(*refusal).c_str()), 0) << *refusal;

    const std::string tail = cataloguer::MakeCommandTail(c.master);
    EXPECT_EQ(cataloguer::CheckMasterCatalogue(c.master, tail), std::nullopt);
    cataloguer::MasterAsRead master;
    EXPECT_EQ(cataloguer::SettleStartCatalogues(tail, master), std::nullopt);
    EXPECT_FALSE(master.limited);
    // Read through the resolved path, as the name on the disk may differ from the one typed: "
    // x.cat" finds the x.cat that touch made. For the unfinished append, equality with kEarlierRun
    // shows that the half-written tail is gone.
    EXPECT_EQ(FileContent(dos::ResolveDosPath(tail).path), c.content);
  }
}

class DirectoryLockTest : public InTemporaryDirectory {};

// The lock is held by this process while a real diskcat runs as its child, so the refusal is
// tested between two processes.
TEST_F(DirectoryLockTest, ASecondRunInTheSameDirectoryIsRefusedWhileTheFirstHoldsIt) {
  WriteFile("master.cat", "");
  EarlierRun();
  const std::string before = DirectorySnapshot(directory());
  posix::DirectoryLock first_run;
  ASSERT_EQ(first_run.Take(directory().c_str()).code(), 0);

  const DiskcatEnd end = StartDiskcat(directory(), {{"master.cat"}, {}, false});

  EXPECT_EQ(end.status, 2);
  // The message must name the directory in which the other run is at work.
  EXPECT_EQ(end.error_output.rfind("diskcat: another diskcat is cataloguing in " + directory(), 0), 0u)
      << end.error_output;
  EXPECT_EQ(DirectorySnapshot(directory()), before) << "nothing changed, and no lock file left";
}

TEST_F(DirectoryLockTest, GoesWithItsHolder) {
  {
    // The inner scope ends the first lock's life before later_run tries. While it is held, a
    // second lock object is refused even within the same process.
    posix::DirectoryLock first_run;
    ASSERT_EQ(first_run.Take(directory().c_str()).code(), 0);
    posix::DirectoryLock second_run;
    EXPECT_EQ(second_run.Take(directory().c_str()).code(), EWOULDBLOCK);
  }
  posix::DirectoryLock later_run;
  EXPECT_EQ(later_run.Take(directory().c_str()).code(), 0);
  // The listing includes dot files, so an empty one shows that locking leaves no file behind.
  EXPECT_EQ(DirectoryListing(), "");
}

}  // namespace
}  // namespace diskcat::testing
