// The buffered writer: pieces reach the descriptor in order, in blocks, and a failed write is
// reported once and its bytes never come out later.

#include "posix/buffered_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <gtest/gtest.h>

#include "posix/read.h"

namespace diskcat::posix {
namespace {

class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe2(fds_, O_CLOEXEC | O_NONBLOCK), 0); }
  ~Pipe() {
    if (fds_[0] >= 0) ::close(fds_[0]);
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  int write_end() const { return fds_[1]; }
  void CloseReadEnd() {
    ::close(fds_[0]);
    fds_[0] = -1;
  }
  // Everything in the pipe now.
  std::string Drain() {
    std::string got;
    char buffer[4096];
    ssize_t count;
    while ((count = ReadSome(fds_[0], buffer, sizeof buffer)) > 0) got.append(buffer, count);
    return got;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST(BufferedWriterTest, WritesOnlyWholeBlocksUntilFlushed) {
  Pipe pipe;
  BufferedWriter writer(pipe.write_end(), 8);
  EXPECT_EQ(writer.Put("abc").code(), 0);
  EXPECT_EQ(writer.Put("def").code(), 0);
  EXPECT_EQ(pipe.Drain(), "");
  EXPECT_EQ(writer.Put("ghij").code(), 0);  // 10 bytes waiting: a block is written, all of them
  EXPECT_EQ(pipe.Drain(), "abcdefghij");
  writer.pending() += "kl";
  EXPECT_EQ(writer.MaybeFlush().code(), 0);
  EXPECT_EQ(pipe.Drain(), "");
  EXPECT_EQ(writer.Flush().code(), 0);
  EXPECT_EQ(pipe.Drain(), "kl");
  EXPECT_EQ(writer.Flush().code(), 0);  // nothing waiting: no write at all
}

TEST(BufferedWriterTest, AFailedWriteIsReportedAndItsBytesDropped) {
  Pipe pipe;
  pipe.CloseReadEnd();
  ::signal(SIGPIPE, SIG_IGN);
  BufferedWriter writer(pipe.write_end(), 4);
  EXPECT_EQ(writer.Put("lost").code(), EPIPE);
  EXPECT_TRUE(writer.pending().empty());
  EXPECT_EQ(writer.Flush().code(), 0);
}

}  // namespace
}  // namespace diskcat::posix
