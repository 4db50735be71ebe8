// The append in place against kills: whatever moment diskcat-cmd is killed at, and by whichever
// signal, the destination is found as it was or as old + new once the next diskcat-cmd has
// touched it; a rollback record that does not fit its file is reported and never applied.

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "catalogue/append_rollback.h"
#include "cmd_test_support.h"

using namespace diskcat::catalogue;

namespace diskcat::cmd::testing {
namespace {

constexpr const char* kAppend = "copy dirz.udt + dirx.txt dirz.udt>nul";

RunOptions InDir(const TempDir& dir) {
  RunOptions options;
  options.cwd = dir.path();
  return options;
}

pid_t StartInterpreter(const std::string& text, const std::string& cwd) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
    ::execl(DISKCAT_CMD_PATH, DISKCAT_CMD_PATH, "/C", text.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

std::optional<off_t> SizeOf(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_size;
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  while (dirent* e = ::readdir(d)) {
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// The moment of the kill, told by what the running append has done so far.
enum class Moment { kAtOnce, kRecordWritten, kGrownTo, kNever };

struct Kill {
  int signal_number;
  Moment moment;
  off_t grown_to = 0;  // for kGrownTo: the destination's size to wait for
};

// Waits (on the process and the files, never on a clock) until `kill` is due or the process
// has ended by itself; then kills it and reaps it. Returns its wait status.
int KillAt(pid_t pid, const Kill& kill, const TempDir& dir) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    const bool due = kill.moment == Moment::kAtOnce ||
                     (kill.moment == Moment::kRecordWritten && SizeOf(dir.File(".dirz.udt.rollback"))) ||
                     (kill.moment == Moment::kGrownTo && SizeOf(dir.File("dirz.udt")).value_or(0) >= kill.grown_to);
    if (due || std::chrono::steady_clock::now() > give_up) break;
    if (kill.moment == Moment::kNever) continue;
    ::sched_yield();
  }
  ::kill(pid, kill.signal_number);
  ::waitpid(pid, &status, 0);
  return status;
}

std::string BigListing(std::size_t size, char tag) {
  std::string text;
  for (int line = 0; text.size() < size; ++line) text += std::string(1, tag) + " LINE " + std::to_string(line) + "\r\n";
  return text;
}

TEST(AppendKillTest, EveryKillLeavesTheOldFileOrTheWholeAppend) {
  TempDir dir;
  const std::string listing = BigListing(6 << 20, 'N');
  WriteFile(dir.File("dirx.txt"), listing);
  std::mt19937 random(20261221);
  const int signals[] = {SIGKILL, SIGTERM, SIGINT, SIGHUP};
  int undone = 0, finished = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string old = BigListing(1000 + round * 37, 'O') + (round % 2 ? "\x1A" : "");
    const std::string whole = (round % 2 ? old.substr(0, old.size() - 1) : old) + listing;
    WriteFile(dir.File("dirz.udt"), old);
    // Killed before the append starts, once its record is written, part-way, as the last byte
    // is in (while the bytes are synced and the record removed), or not at all.
    const off_t grown_to = round % 5 == 3 ? static_cast<off_t>(whole.size())
                                          : static_cast<off_t>(old.size() + random() % listing.size());
    const Moment moment = round % 5 == 4 ? Moment::kNever : round % 5 == 3 ? Moment::kGrownTo
                                                                             : static_cast<Moment>(random() % 3);
    const Kill kill{signals[round % 4], moment, grown_to};
    const int status = KillAt(StartInterpreter(kAppend, dir.path()), kill, dir);
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      EXPECT_EQ(WEXITSTATUS(status), 128 + kill.signal_number);  // caught, undone, ended
    }
    const RunResult touch = Interpreter("copy dirz.udt seen.txt>nul", dir.File("none.img"), InDir(dir));
    ASSERT_EQ(touch.status, 0) << touch.err;
    const std::string now = ReadFile(dir.File("dirz.udt"));
    ASSERT_TRUE(now == old || now == whole) << "size " << now.size() << ", old " << old.size();
    (now == old ? undone : finished)++;
    EXPECT_EQ(ReadFile(dir.File("seen.txt")), now);
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"dirx.txt", "dirz.udt", "seen.txt"}));
  }
  EXPECT_GT(undone, 0);  // kills did land inside appends
  EXPECT_GE(finished, 8);  // and the appends left alone did finish
}

// Starts `text` and stops the process (SIGSTOP) as soon as `due` holds. Empty when the process
// ended before it could be stopped, or when `due` no longer held once it was (a busy machine):
// the caller tries again.
template <typename Due>
std::optional<pid_t> StartAndStopWhen(const std::string& text, const TempDir& dir, Due due) {
  const pid_t pid = StartInterpreter(text, dir.path());
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (!due(pid) && std::chrono::steady_clock::now() < give_up) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return std::nullopt;
    ::sched_yield();
  }
  ::kill(pid, SIGSTOP);
  if (::waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) return std::nullopt;
  if (!due(pid)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return std::nullopt;
  }
  return pid;
}

// `prepare` puts the files in place before each attempt.
template <typename Prepare, typename Due>
pid_t HeldWhen(const std::string& text, const TempDir& dir, Prepare prepare, Due due) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    prepare();
    if (const std::optional<pid_t> pid = StartAndStopWhen(text, dir, due)) return *pid;
  }
  ADD_FAILURE() << "the command always ended before it could be held";
  return -1;
}

// The append to dirz.udt has not finished: its rollback record is still there.
bool Appending(const TempDir& dir) { return SizeOf(dir.File(".dirz.udt.rollback")).has_value(); }

int ReapAfter(pid_t pid, int signal_number) {
  ::kill(pid, signal_number);
  ::kill(pid, SIGCONT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(AppendKillTest, ACaughtSignalUndoesTheAppendAtOnce) {
  TempDir dir;
  WriteFile(dir.File("dirx.txt"), BigListing(6 << 20, 'N'));
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    const std::string old = "[OLD]\r\nline\r\n\x1A";
    const pid_t pid = HeldWhen(kAppend, dir, [&] { WriteFile(dir.File("dirz.udt"), old); }, [&](pid_t) { return SizeOf(dir.File("dirz.udt")).value_or(0) >= 1 << 20 && Appending(dir); });
    ASSERT_GT(pid, 0);
    const int status = ReapAfter(pid, signal_number);
    ASSERT_TRUE(WIFEXITED(status)) << signal_number;
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number);
    EXPECT_EQ(ReadFile(dir.File("dirz.udt")), old);  // before anything else touched it
    EXPECT_FALSE(SizeOf(dir.File(".dirz.udt.rollback")));
  }
}

// The size of the unnamed file `pid` is writing (O_TMPFILE), 0 while it has none.
off_t UnnamedFileSize(pid_t pid) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* listing = ::opendir(fds.c_str());
  if (listing == nullptr) return 0;
  off_t size = 0;
  while (const dirent* entry = ::readdir(listing)) {
    char target[4096];
    const std::string fd = fds + "/" + entry->d_name;
    const ssize_t length = ::readlink(fd.c_str(), target, sizeof target - 1);
    struct stat info;
    if (length > 0 && std::string_view(target, length).ends_with("(deleted)") && ::stat(fd.c_str(), &info) == 0) {
      size = std::max(size, info.st_size);
    }
  }
  ::closedir(listing);
  return size;
}

TEST(AppendKillTest, AKilledCopyLeavesNothingBehind) {
  TempDir dir;
  WriteFile(dir.File("dirx.txt"), BigListing(6 << 20, 'N'));
  const pid_t pid = HeldWhen("copy dirx.txt diry.txt>nul", dir, [&] { WriteFile(dir.File("diry.txt"), "previous"); },
                             [&](pid_t child) { return UnnamedFileSize(child) > 0; });
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WIFSIGNALED(ReapAfter(pid, SIGKILL)));
  EXPECT_EQ(ReadFile(dir.File("diry.txt")), "previous");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"dirx.txt", "diry.txt"}));
  WriteFile(dir.File("dirx.txt"), "small");
  EXPECT_EQ(Interpreter("copy dirx.txt diry.txt>nul", dir.File("none.img"), InDir(dir)).status, 0);
  EXPECT_EQ(ReadFile(dir.File("diry.txt")), "small");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"dirx.txt", "diry.txt"}));
}

TEST(AppendKillTest, AnAppendUnderWayIsNeverRolledBackByAnotherProcess) {
  TempDir dir;
  const std::string listing = BigListing(6 << 20, 'N');
  WriteFile(dir.File("dirx.txt"), listing);
  const pid_t pid = HeldWhen(kAppend, dir, [&] { WriteFile(dir.File("dirz.udt"), "[OLD]\r\n"); }, [&](pid_t) {
    return SizeOf(dir.File("dirz.udt")).value_or(0) > static_cast<off_t>(std::string_view("[OLD]\r\n").size()) &&
           Appending(dir);
  });
  ASSERT_GT(pid, 0);
  const RunResult touch = Interpreter("copy dirz.udt seen.txt>nul", dir.File("none.img"), InDir(dir));
  EXPECT_EQ(touch.status, 1);
  EXPECT_EQ(touch.err, "dirz.udt: another process is appending to it\r\n");
  const int status = ReapAfter(pid, SIGCONT);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFile(dir.File("dirz.udt")), "[OLD]\r\n" + listing);
  EXPECT_FALSE(SizeOf(dir.File(".dirz.udt.rollback")));
}

class RollbackRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_.File("dirz.udt"), kOld);
    struct stat info;
    ASSERT_EQ(::stat(dir_.File("dirz.udt").c_str(), &info), 0);
    record_ = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), kOld.size(), true};
    // What a killed append leaves: the Ctrl-Z overwritten, part of the listing after it.
    WriteFile(dir_.File("dirz.udt"), kOld.substr(0, kOld.size() - 1) + "[NEW]\r\npart");
  }
  void PutRecord(const std::string& bytes) { WriteFile(dir_.File(".dirz.udt.rollback"), bytes); }

  const std::string kOld = "[OLD]\r\nline\r\n\x1A";
  TempDir dir_;
  AppendRollback record_;
};

TEST_F(RollbackRecordTest, TheNextTouchUndoesAnUnfinishedAppend) {
  const struct {
    const char* touch;
    std::optional<std::string> after;  // dirz.udt afterwards; empty when it is gone
  } cases[] = {
      {"copy dirz.udt seen.txt>nul", kOld},
      {"copy dirz.udt + dirx.txt dirz.udt>nul", "[OLD]\r\nline\r\n[B]\r\n"},
      {"copy dirx.txt + dirz.udt both.txt>nul", kOld},
      {"del dirz.udt", std::nullopt},
      {"mode co80>>dirz.udt", kOld + "\f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.touch);
    SetUp();
    PutRecord(EncodeRollback(record_));
    WriteFile(dir_.File("dirx.txt"), "[B]\r\n");
    const RunResult run = Interpreter(c.touch, dir_.File("none.img"), InDir(dir_));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(SizeOf(dir_.File(".dirz.udt.rollback")));
    if (c.after) EXPECT_EQ(ReadFile(dir_.File("dirz.udt")), *c.after);
    else EXPECT_FALSE(SizeOf(dir_.File("dirz.udt")));
  }
  EXPECT_EQ(ReadFile(dir_.File("seen.txt")), kOld);
  EXPECT_EQ(ReadFile(dir_.File("both.txt")), "[B]\r\n" + kOld);
}

TEST_F(RollbackRecordTest, ARecordThatDoesNotFitIsReportedAndNeverApplied) {
  AppendRollback other_file = record_;
  other_file.inode += 1;
  AppendRollback too_long = record_;
  too_long.original_length = 1 << 20;
  std::string bad_checksum = EncodeRollback(record_);
  bad_checksum[20] ^= 1;
  const struct {
    const char* title;
    std::string record;
    const char* reason;
  } cases[] = {
      {"another file", EncodeRollback(other_file), "belongs to another file"},
      {"length beyond the end", EncodeRollback(too_long), "gives an old length beyond the end of the file"},
      {"bad checksum", bad_checksum, "is damaged or not a rollback record"},
      {"cut short", EncodeRollback(record_).substr(0, 20), "is damaged or not a rollback record"},
      {"a user's file", "my notes\n", "is damaged or not a rollback record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    PutRecord(c.record);
    const std::string damaged = ReadFile(dir_.File("dirz.udt"));
    for (const char* touch : {"copy dirz.udt seen.txt>nul", "copy dirz.udt + dirx.txt dirz.udt>nul"}) {
      WriteFile(dir_.File("dirx.txt"), "[B]\r\n");
      const RunResult run = Interpreter(touch, dir_.File("none.img"), InDir(dir_));
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find(".dirz.udt.rollback"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
      EXPECT_EQ(ReadFile(dir_.File("dirz.udt")), damaged);
      EXPECT_EQ(ReadFile(dir_.File(".dirz.udt.rollback")), c.record);
    }
  }
}

// The cataloguer undoes an unfinished append only once it is sure to start: refused (here for
// want of a terminal, after its other checks), it leaves the file and the record as they were.
TEST_F(RollbackRecordTest, ARefusedStartOfTheCataloguerLeavesAnUnfinishedAppendAlone) {
  WriteFile(dir_.File("master.cat"), "");
  PutRecord(EncodeRollback(record_));
  const std::string cut_short = ReadFile(dir_.File("dirz.udt"));
  RunResult run = testing::Run({DISKCAT_PATH, "master.cat"}, InDir(dir_));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(ReadFile(dir_.File("dirz.udt")), cut_short);
  EXPECT_EQ(ReadFile(dir_.File(".dirz.udt.rollback")), EncodeRollback(record_));
}

TEST(RollbackEncodingTest, ARecordReadsBackAsWritten) {
  const AppendRollback records[] = {{1, 2, 3, false}, {~0ull, ~0ull - 1, 1ull << 40, true}, {0, 0, 0, false}};
  for (const AppendRollback& record : records) {
    const std::optional<AppendRollback> back = DecodeRollback(EncodeRollback(record));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->device, record.device);
    EXPECT_EQ(back->inode, record.inode);
    EXPECT_EQ(back->original_length, record.original_length);
    EXPECT_EQ(back->removed_end_mark, record.removed_end_mark);
  }
}

}  // namespace
}  // namespace diskcat::cmd::testing
