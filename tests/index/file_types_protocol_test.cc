/*
 * Checks the replies that carry file types: AppendType writes one onto the end of a string,
 * TakeType takes one off the front. TakeType returns false for a reply it refuses, and true with
 * complete unset when more bytes are needed.
 */
#include "index/file_types_protocol.h"

#include <gtest/gtest.h>

namespace diskcat::index {
namespace {

TEST(FileTypesProtocolTest, ATypeIsTakenOnlyOnceWhole) {
  std::string reply;
  AppendType(reply, "MS-DOS executable");
  AppendType(reply, nullptr);
  std::string replies = reply.substr(0, 6);
  TakenType taken;
  ASSERT_TRUE(TakeType(replies, taken));
  EXPECT_FALSE(taken.complete);
  // A partial reply stays in the buffer, so the rest can simply be appended.
  EXPECT_EQ(replies.size(), 6u);

  replies += reply.substr(6);
  ASSERT_TRUE(TakeType(replies, taken));
  EXPECT_TRUE(taken.complete);
  EXPECT_EQ(taken.type, "MS-DOS executable");
  ASSERT_TRUE(TakeType(replies, taken));
  EXPECT_TRUE(taken.complete);
  EXPECT_EQ(taken.type, std::nullopt);
  EXPECT_TRUE(replies.empty());
}

TEST(FileTypesProtocolTest, ALengthNoHelperSendsIsRefused) {
  // The smallest length over the limit, refused before any of its text has arrived.
  const std::uint32_t too_long = kMaxTypeBytes + 1;
  std::string replies(reinterpret_cast<const char*>(&too_long), sizeof too_long);
  TakenType taken;
  EXPECT_FALSE(TakeType(replies, taken));
}

TEST(FileTypesProtocolTest, ATypeLongerThanAnyReplyIsSentAsNone) {
  std::string reply;
  AppendType(reply, std::string(kMaxTypeBytes + 1, 'x').c_str());
  TakenType taken;
  ASSERT_TRUE(TakeType(reply, taken));
  EXPECT_TRUE(taken.complete);
  EXPECT_EQ(taken.type, std::nullopt);
}

}  // namespace
}  // namespace diskcat::index
