// The sandbox: a role of this very test program, started again in its own process; what it may
// touch, how each way of ending is told to its starter, and the limits that end a runaway.

#include "posix/sandbox.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "posix/memory_file.h"
#include "posix/read.h"
#include "posix/unique_fd.h"
#include "posix/write_all.h"

namespace diskcat::posix {
namespace {

// Roles of this test program only.
int ExitWith(std::span<char* const> arguments) { return arguments.empty() ? 0 : std::atoi(arguments[0]); }
// Ends by a signal, as a library's failed check does (not SIGSEGV, which the sanitizers catch and
// turn into an exit status).
int Crash(std::span<char* const>) { ::abort(); }
int NeverEnd(std::span<char* const>) {
  WriteAll(1, "started");
  for (;;) ::pause();
}
int Spin(std::span<char* const>) {
  volatile unsigned long turns = 0;
  for (;;) turns = turns + 1;
}
int Hog(std::span<char* const>) {
  std::vector<char> huge(1ull << 30, 1);
  return huge[12345] == 1 ? 0 : 2;
}
// Writes the open descriptors below 64, then what descriptor 3 and standard input hold, then the
// environment variable named by its argument.
int Describe(std::span<char* const> arguments) {
  std::string seen;
  for (int fd = 0; fd < 64; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0) seen += std::to_string(fd) + " ";
  }
  char held[64] = {}, input[64] = {};
  ReadFullAt(3, held, sizeof held - 1, 0);
  ReadFull(0, input, sizeof input - 1);
  const char* value = arguments.empty() ? nullptr : std::getenv(arguments[0]);
  return WriteAll(1, seen + "| " + held + " | " + input + " | " + (value != nullptr ? value : "(unset)")).code();
}

const SandboxRole kExitRole("test-exit", ExitWith);
const SandboxRole kCrashRole("test-crash", Crash);
const SandboxRole kNeverEndRole("test-never-end", NeverEnd);
const SandboxRole kSpinRole("test-spin", Spin);
const SandboxRole kHogRole("test-hog", Hog);
const SandboxRole kDescribeRole("test-describe", Describe);

SandboxRequest Request(const SandboxRole& role, std::vector<std::string> arguments = {}) {
  SandboxRequest request;
  request.role = &role;
  request.arguments = std::move(arguments);
  request.limits.wall_time = std::chrono::milliseconds(2000);
  return request;
}

struct ChildPipe {
  ChildPipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
      read_end.reset(fds[0]);
      write_end.reset(fds[1]);
    }
  }
  UniqueFd read_end, write_end;
};

std::string ReadAll(int fd) {
  std::string text;
  char block[256];
  for (ssize_t got; (got = ReadSome(fd, block, sizeof block)) > 0;) text.append(block, static_cast<std::size_t>(got));
  return text;
}

TEST(SandboxTest, EachWayOfEndingIsToldApart) {
  struct Case {
    const char* title;
    SandboxRequest request;
    SandboxOutcome outcome;
  };
  const Case cases[] = {
      {"returns 0", Request(kExitRole, {"0"}), SandboxOutcome::kSucceeded},
      {"returns 3", Request(kExitRole, {"3"}), SandboxOutcome::kFailed},
      {"aborts", Request(kCrashRole), SandboxOutcome::kKilled},
      {"never ends", Request(kNeverEndRole), SandboxOutcome::kTimedOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(RunInSandbox(c.request), c.outcome);
  }
}

TEST(SandboxTest, TheRoleHasOnlyItsOwnDescriptorsAndTheEnvironmentItWasGiven) {
  UniqueFd held = SealedMemoryFile("held", "from the starter");
  UniqueFd other(::open("/dev/null", O_RDONLY));  // not close-on-exec: only the sandbox closes it
  ChildPipe input, output;
  ASSERT_TRUE(held && other && input.write_end && output.read_end);
  ASSERT_EQ(WriteAll(input.write_end.get(), "on standard input").code(), 0);
  input.write_end.reset();
  SandboxRequest request = Request(kDescribeRole, {"DISKCAT_SANDBOX_TEST"});
  request.input = input.read_end.get();
  request.output = output.write_end.get();
  request.descriptors = {held.get()};
  request.environment = {{"DISKCAT_SANDBOX_TEST", "set for the role"}};
  SandboxProcess process(request);
  ASSERT_EQ(process.start_error(), 0);
  output.write_end.reset();
  EXPECT_EQ(ReadAll(output.read_end.get()), "0 1 2 3 | from the starter | on standard input | set for the role");
  EXPECT_EQ(process.Finish(std::chrono::steady_clock::now() + std::chrono::seconds(2)), SandboxOutcome::kSucceeded);
}

TEST(SandboxTest, TheProcessorTimeLimitEndsARunaway) {
  SandboxRequest spin = Request(kSpinRole);
  spin.limits.cpu_seconds = 1;
  spin.limits.wall_time = std::chrono::minutes(5);  // the processor limit, not the clock, ends it
  EXPECT_EQ(RunInSandbox(spin), SandboxOutcome::kKilled);
}

TEST(SandboxTest, TheMemoryLimitEndsARunaway) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs the address space the limit takes away";
#endif
  SandboxRequest hog = Request(kHogRole);
  hog.limits.address_space_bytes = 256ull << 20;
  EXPECT_NE(RunInSandbox(hog), SandboxOutcome::kSucceeded);
}

// The role that never ends, started and heard from on `output`; nothing when it was not.
std::unique_ptr<SandboxProcess> StartNeverEnding(ChildPipe& output) {
  SandboxRequest request = Request(kNeverEndRole);
  request.output = output.write_end.get();
  auto process = std::make_unique<SandboxProcess>(request);
  const auto soon = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  char started[7];
  if (process->start_error() != 0 || process->AwaitReadable(output.read_end.get(), soon) != SandboxProcess::Wait::kReady ||
      ReadFull(output.read_end.get(), started, sizeof started) != 7) {
    return nullptr;
  }
  return process;
}

TEST(SandboxTest, AWaitForOutputEndsAtItsDeadline) {
  ChildPipe output;
  const std::unique_ptr<SandboxProcess> process = StartNeverEnding(output);
  ASSERT_NE(process, nullptr);
  const auto now = std::chrono::steady_clock::now();
  EXPECT_EQ(process->AwaitReadable(output.read_end.get(), now + std::chrono::milliseconds(100)),
            SandboxProcess::Wait::kTimedOut);
  EXPECT_EQ(process->Finish(now), SandboxOutcome::kTimedOut);
}

// As on Ctrl-C: a role that never ends is killed as soon as the sandboxes are stopped, whatever
// its deadline, and none starts until they resume.
TEST(SandboxTest, StoppingEverySandboxKillsARunningRoleAndStartsNoOther) {
  ChildPipe output;
  const std::unique_ptr<SandboxProcess> process = StartNeverEnding(output);
  ASSERT_NE(process, nullptr);
  StopEverySandbox();
  EXPECT_EQ(process->Finish(std::chrono::steady_clock::now() + std::chrono::hours(1)), SandboxOutcome::kStopped);
  EXPECT_EQ(RunInSandbox(Request(kExitRole, {"0"})), SandboxOutcome::kStopped);
  ResumeSandboxes();
  EXPECT_EQ(RunInSandbox(Request(kExitRole, {"0"})), SandboxOutcome::kSucceeded);
}

// Starting from many threads at once is what a parallel scan does: every start is a clean exec.
TEST(SandboxTest, RolesStartedFromManyThreadsAtOnceAllRun) {
  std::vector<std::thread> threads;
  std::atomic<int> succeeded{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) succeeded += RunInSandbox(Request(kExitRole, {"0"})) == SandboxOutcome::kSucceeded;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(succeeded.load(), 80);
}

TEST(SandboxTest, AProgramStartedUnderANameNoRoleHasRunsNoRole) {
  char unknown[] = "diskcat-role:no-such-role", plain[] = "posix_tests";
  char* unknown_argv[] = {unknown, nullptr};
  char* plain_argv[] = {plain, nullptr};
  EXPECT_EQ(RunRoleIfRequested(1, unknown_argv), 125);
  EXPECT_EQ(RunRoleIfRequested(1, plain_argv), std::nullopt);
}

}  // namespace
}  // namespace diskcat::posix
