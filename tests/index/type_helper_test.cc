/*
 * Checks how TypeHelper talks to a sandboxed child process, with an echoing role in place of the
 * real type finder. Send passes samples on, and TakeTypes collects one answer for each sample sent
 * since the last call, in order. A sample whose answer never came counts as having no type, and a
 * helper that died or stalled is replaced for the next batch.
 */
#include "index/type_helper.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "index/file_types_protocol.h"
#include "posix/read.h"
#include "posix/write_all.h"

namespace diskcat::index {
namespace {

// A stand-in for libmagic that answers each sample with its own text, and crashes on "CRASH" or
// never answers "STALL", as a helper meeting a hostile file might.
int RunEchoTypes(std::span<char* const>) {
  for (;;) {
    std::uint32_t length = 0;
    // Each request is a length in the machine's own byte order and then that many bytes. Input
    // that ends between requests is the normal way to stop; input that ends inside a sample is an
    // error.
    if (posix::ReadFull(0, &length, sizeof length) != sizeof length) return 0;
    std::string sample(length, '\0');
    if (posix::ReadFull(0, sample.data(), length) != static_cast<ssize_t>(length)) return 1;
    if (sample == "CRASH") std::abort();
    // With no descriptors and no timeout this sleeps without end, so only the parent's deadline
    // can settle the batch.
    if (sample == "STALL") ::poll(nullptr, 0, -1);
    std::string reply;
    AppendType(reply, sample == "NONE" ? nullptr : sample.c_str());
    if (!posix::WriteAll(1, reply).ok()) return 1;
  }
}

const posix::SandboxRole kEchoTypesRole("echo-types", RunEchoTypes);

std::span<const std::uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A deadline is a point in time, so calls that are given the same one share what is left of it.
TypeHelper::Deadline In(std::chrono::milliseconds time) { return std::chrono::steady_clock::now() + time; }

class TypeHelperTest : public ::testing::Test {
 protected:
  TypeHelperTest() {
    posix::SandboxRequest sandbox;
    sandbox.role = &kEchoTypesRole;
    helper_ = std::make_unique<TypeHelper>(sandbox);
  }
  std::unique_ptr<TypeHelper> helper_;
};

TEST_F(TypeHelperTest, TypesComeBackInOrderEvenWhenMoreIsSentThanAPipeHolds) {
  std::vector<std::string> samples;
  // About 400 KB go each way, more than a pipe usually holds. If Send did not take in replies
  // while writing, both sides could block on full pipes. The leading number shows any change of
  // order.
  for (int i = 0; i < 100; ++i) samples.push_back(std::to_string(i) + std::string(4000, 'x'));
  std::vector<std::optional<std::string>> expected;
  for (const std::string& sample : samples) {
    EXPECT_TRUE(helper_->Send(BytesOf(sample), In(std::chrono::seconds(20))));
    expected.emplace_back(sample);
  }
  expected.push_back(std::nullopt);
  EXPECT_TRUE(helper_->Send(BytesOf("NONE"), In(std::chrono::seconds(20))));
  EXPECT_EQ(helper_->TakeTypes(In(std::chrono::seconds(20))), expected);
  EXPECT_TRUE(helper_->TakeTypes(In(std::chrono::seconds(20))).empty());
}

TEST_F(TypeHelperTest, ACrashLosesOnlyTheTypesNotToldAndTheNextBatchHasANewHelper) {
  const auto deadline = In(std::chrono::seconds(20));
  EXPECT_TRUE(helper_->Send(BytesOf("one"), deadline));
  helper_->Send(BytesOf("CRASH"), deadline);
  // Samples go on being sent into the pipe of the dead helper, until that is seen: never a SIGPIPE.
  std::size_t sent = 2;
  while (sent < 1000000 && helper_->Send(BytesOf("more"), deadline)) ++sent;
  const std::vector<std::optional<std::string>> after_crash = helper_->TakeTypes(deadline);
  // The Send that ended the loop returned false and is not in the count, but its sample still gets
  // an answer. If one "more" was accepted, sent is 3 and there are 4 answers: "one" and three
  // without a type.
  ASSERT_EQ(after_crash.size(), sent + 1);
  EXPECT_EQ(after_crash[0], "one");
  EXPECT_EQ(std::count(after_crash.begin(), after_crash.end(), std::nullopt), static_cast<std::ptrdiff_t>(sent));

  EXPECT_TRUE(helper_->Send(BytesOf("five"), deadline));
  EXPECT_EQ(helper_->TakeTypes(deadline), (std::vector<std::optional<std::string>>{"five"}));
}

TEST_F(TypeHelperTest, AHelperThatStallsIsGivenUpAtTheDeadline) {
  helper_->Send(BytesOf("one"), In(std::chrono::seconds(20)));
  helper_->Send(BytesOf("STALL"), In(std::chrono::seconds(20)));
  // The answer given before the stall is kept; only the sample that was never answered loses its
  // type.
  EXPECT_EQ(helper_->TakeTypes(In(std::chrono::milliseconds(300))),
            (std::vector<std::optional<std::string>>{"one", std::nullopt}));
  EXPECT_TRUE(helper_->Send(BytesOf("two"), In(std::chrono::seconds(20))));
  EXPECT_EQ(helper_->TakeTypes(In(std::chrono::seconds(20))), (std::vector<std::optional<std::string>>{"two"}));
}

}  // namespace
}  // namespace diskcat::index
