// The confined child: what it may touch, and how each way of ending is told to the parent.

#include "posix/confined_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "posix/memory_file.h"
#include "posix/read.h"
#include "posix/unique_fd.h"
#include "posix/write_all.h"

namespace diskcat::posix {
namespace {

// Half a second is ample for bodies that end by themselves and keeps the one that never ends from
// holding up the run. The other limits stay at their defaults.
ChildLimits ShortLimits() {
  ChildLimits limits;
  limits.wall_time = std::chrono::milliseconds(500);
  return limits;
}

TEST(ConfinedChildTest, EachWayOfEndingIsToldApart) {
  struct Case {
    const char* title;
    std::function<int()> body;
    ChildOutcome outcome;
  };
  const Case cases[] = {
      {"returns 0", [] { return 0; }, ChildOutcome::kSucceeded},
      {"returns 3", [] { return 3; }, ChildOutcome::kFailed},
      {"throws", []() -> int { throw std::runtime_error("no"); }, ChildOutcome::kFailed},
      {"crashes", []() -> int { ::raise(SIGSEGV); return 0; }, ChildOutcome::kKilled},
      {"aborts", []() -> int { ::abort(); }, ChildOutcome::kKilled},
      {"never ends", []() -> int { for (;;) ::pause(); }, ChildOutcome::kTimedOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The body runs in the child, so a crash or an endless wait there leaves the test itself
    // going. An exception counts as a failure like a nonzero result, and death by a signal is told
    // apart from running out of time.
    EXPECT_EQ(RunConfined(ShortLimits(), {}, c.body), c.outcome);
  }
}

TEST(ConfinedChildTest, OnlyTheKeptDescriptorsStayOpen) {
  UniqueFd kept = CreateMemoryFile("kept");
  UniqueFd other(::open("/dev/null", O_RDONLY));  // not close-on-exec, so only the child closes it
  ASSERT_TRUE(kept && other);
  // Plain numbers are captured because the child has the same descriptors under the same numbers
  // as the parent.
  const int kept_fd = kept.get(), other_fd = other.get();
  const std::array<int, 1> keep = {kept_fd};
  // A body can hand back only an int, so the child writes its list of open descriptors to the
  // memory file, which the parent shares. The code from WriteAll is 0 on success and so serves as
  // the result.
  const ChildOutcome outcome = RunConfined(ShortLimits(), keep, [&] {
    std::string seen;
    for (int fd = 0; fd < 64; ++fd) {
      if (::fcntl(fd, F_GETFD) >= 0) seen += std::to_string(fd) + " ";
    }
    return WriteAll(kept_fd, seen).code();
  });
  ASSERT_EQ(outcome, ChildOutcome::kSucceeded);
  char seen[256] = {};
  // Reads from offset 0 explicitly, because the child's write moved the file position they share.
  // One byte is left over so that the text stays terminated.
  ASSERT_GT(ReadFullAt(kept_fd, seen, sizeof seen - 1, 0), 0);
  EXPECT_EQ(std::string(seen), "0 1 2 " + std::to_string(kept_fd) + " ");
  EXPECT_GE(::fcntl(other_fd, F_GETFD), 0);  // the parent's own stays open
}

TEST(ConfinedChildTest, MemoryAndFileSizeAreBounded) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs the address space the limit takes away";
#endif
  ChildLimits limits = ShortLimits();
  // The bounds are 256 MiB of address space and 1 MiB of file, against a vector of 1 GiB and a
  // write of 2 MiB.
  limits.address_space_bytes = 256ull << 20;
  limits.file_bytes = 1 << 20;
  const ChildOutcome memory = RunConfined(limits, {}, [] {
    std::vector<char> huge(1ull << 30, 1);
    return huge[12345] == 1 ? 0 : 2;
  });
  // How the child ends is left open, because a refused allocation may surface as an exception or
  // as a signal. The same goes for the oversized write below.
  EXPECT_NE(memory, ChildOutcome::kSucceeded);
  UniqueFd file = CreateMemoryFile("big");
  const int fd = file.get();
  const std::array<int, 1> keep = {fd};
  const ChildOutcome big = RunConfined(limits, keep, [fd] { return WriteAll(fd, std::string(2 << 20, 'x')).code(); });
  EXPECT_NE(big, ChildOutcome::kSucceeded);
}

// The bound is on what the child maps itself: a parent with much address space reserved (threads'
// stacks and heaps) does not leave it without room.
TEST(ConfinedChildTest, TheParentsReservedAddressSpaceDoesNotCountAgainstTheChild) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs the address space the limit takes away";
#endif
  const std::size_t reserved_bytes = 1ull << 30;
  // Takes addresses only: the pages cannot be touched and no memory is set aside for them. At 1
  // GiB the mapping alone is four times the child's bound, so a limit that counted it would leave
  // no room for the 64 MiB below.
  void* reserved = ::mmap(nullptr, reserved_bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(reserved, MAP_FAILED);
  ChildLimits limits = ShortLimits();
  limits.address_space_bytes = 256ull << 20;
  EXPECT_EQ(ChildOutcome::kSucceeded, RunConfined(limits, {}, [] {
              std::vector<char> some(64ull << 20, 1);
              return some[12345] == 1 ? 0 : 2;
            }));
  // The other half of the check: the child's own 1 GiB must still fail, so the parent's mappings
  // have not simply lifted the bound.
  EXPECT_NE(ChildOutcome::kSucceeded, RunConfined(limits, {}, [] {
              std::vector<char> huge(1ull << 30, 1);
              return huge[12345] == 1 ? 0 : 2;
            }));
  ::munmap(reserved, reserved_bytes);
}

}  // namespace
}  // namespace diskcat::posix
