// What reaches an output file and when: the 512-byte write-out, the old content that goes only at
// the first write-out, closing, and a disk that takes fewer bytes than offered.

#include <sys/stat.h>

#include <string>

#include "channels_fixture.h"
#include "in_child.h"

namespace diskcat::testing {
namespace {

using ChannelOutputTest = ChannelsTest;

// The size of the file as the file system has it now, -1 when missing.
long SizeOnDisk(const std::string& name) {
  // Asks the file system, so bytes still waiting in a channel's buffer are not counted.
  struct stat info;
  return ::stat(name.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

TEST_F(ChannelOutputTest, WriteLineWritesTheBytesUnchangedAndCrLf) {
  const std::string wide(300, 'w');
  channels.OpenForOutput(1, "out.txt");
  channels.WriteLine(1, "");
  // The length of 8 is given because the text holds a zero byte, at which a plain C string would
  // end. Its own CR LF is written as data, and WriteLine still adds another.
  channels.WriteLine(1, std::string("a\0b\x1a\r\n\x82\xff", 8));
  channels.WriteLine(1, wide);
  channels.CloseChannel(1);
  EXPECT_EQ(FileContent("out.txt"), "\r\n" + std::string("a\0b\x1a\r\n\x82\xff", 8) + "\r\n" + wide + "\r\n")
      << "no wrapping, no Ctrl-Z or line end added at closing";
}

TEST_F(ChannelOutputTest, WrittenLinesReadBackAsTheyWereWritten) {
  channels.OpenForOutput(1, "round.txt");
  channels.WriteLine(1, "[MY DISK]");
  channels.WriteLine(1, "");
  channels.WriteLine(1, "HELLO    TXT             6 12-20-26  10:47p");
  channels.CloseAll();
  EXPECT_EQ(ReadAllLines(2, "round.txt"),
            (std::vector<std::string>{"[MY DISK]", "", "HELLO    TXT             6 12-20-26  10:47p"}));
}

// Emptying the old file is put off until the first write-out or the closing, whichever comes
// first, so closing has to do it even with nothing buffered.
TEST_F(ChannelOutputTest, OpeningAndClosingWithNothingWrittenLeavesAnEmptyFile) {
  WriteFile("old.txt", "old content\r\n");
  channels.OpenForOutput(1, "old.txt");
  EXPECT_EQ(FileContent("old.txt"), "old content\r\n") << "opening does not discard the old content";
  channels.CloseChannel(1);
  EXPECT_EQ(FileContent("old.txt"), "");
}

TEST_F(ChannelOutputTest, OpeningForOutputCreatesAMissingFileAtOnceUnderTheNameAsWritten) {
  channels.OpenForOutput(1, "dirz.udt");
  EXPECT_EQ(DirectoryListing(), "dirz.udt");
  channels.CloseAll();
  EXPECT_EQ(FileContent("dirz.udt"), "");
}

TEST_F(ChannelOutputTest, TheOldContentIsReadableUntilTheFirstWriteOut) {
  WriteFile("both.txt", "old line\r\n");
  channels.OpenForOutput(1, "both.txt");
  channels.WriteLine(1, "new line");
  // Opening for input a file that is already open for output is allowed, though the reverse order
  // fails with kFileAlreadyOpen. The new line is still buffered, so channel 2 reads the old
  // content.
  channels.OpenForInput(2, "BOTH.TXT");
  std::string line;
  channels.ReadLine(2, line);
  EXPECT_EQ(line, "old line");
  channels.CloseChannel(1);
  EXPECT_EQ(FileContent("both.txt"), "new line\r\n");
}

// Each line costs two bytes more than its text. 509 + 2 = 511 stays buffered, and the empty line
// makes 513, so 512 bytes go out and the final LF waits. That LF and the next 508 + 2 make 511
// again, and the last empty line completes the second block at 1024, leaving one byte for closing.
TEST_F(ChannelOutputTest, BytesReachTheFileIn512ByteWriteOuts) {
  const std::string old(2000, 'o');
  WriteFile("out.txt", old);
  channels.OpenForOutput(1, "out.txt");
  channels.WriteLine(1, std::string(509, 'a'));  // 511 bytes: still buffered
  EXPECT_EQ(FileContent("out.txt"), old);
  channels.WriteLine(1, "");                       // 513 bytes: the first 512 are written out
  EXPECT_EQ(SizeOnDisk("out.txt"), 512) << "the old content went at the first write-out, all of it";
  EXPECT_EQ(FileContent("out.txt"), std::string(509, 'a') + "\r\n\r");
  channels.WriteLine(1, std::string(508, 'b'));   // 1023 bytes
  EXPECT_EQ(SizeOnDisk("out.txt"), 512);
  channels.WriteLine(1, "");                       // 1025 bytes
  EXPECT_EQ(SizeOnDisk("out.txt"), 1024);
  channels.CloseChannel(1);
  EXPECT_EQ(FileContent("out.txt"),
            std::string(509, 'a') + "\r\n\r\n" + std::string(508, 'b') + "\r\n\r\n");
}

TEST_F(ChannelOutputTest, CloseAllWritesOutEveryChannelWrittenWithoutClosing) {
  for (int channel = 1; channel <= 3; ++channel) {
    channels.OpenForOutput(channel, "out" + std::to_string(channel) + ".txt");
    // A hundred lines come to 892 bytes, so each channel has written one block of 512 and holds
    // 380 bytes that only CloseAll can bring to the file.
    for (int line = 1; line <= 100; ++line) channels.WriteLine(channel, "line " + std::to_string(line));
  }
  channels.CloseAll();
  for (int channel = 1; channel <= 3; ++channel) {
    std::string expected;
    for (int line = 1; line <= 100; ++line) expected += "line " + std::to_string(line) + "\r\n";
    EXPECT_EQ(FileContent("out" + std::to_string(channel) + ".txt"), expected) << "channel " << channel;
    EXPECT_FALSE(channels.IsOpen(channel)) << "channel " << channel;
  }
}

TEST_F(ChannelOutputTest, AClosedOutputFileCanBeOpenedAgainOnAnyChannel) {
  channels.OpenForOutput(1, "again.txt");
  channels.WriteLine(1, "first");
  channels.CloseChannel(1);
  channels.OpenForOutput(2, "AGAIN.TXT");
  channels.WriteLine(2, "second");
  channels.CloseChannel(2);
  EXPECT_EQ(DirectoryListing(), "again.txt");
  EXPECT_EQ(FileContent("again.txt"), "second\r\n");
}

TEST_F(ChannelOutputTest, AWriteOutTheDiskCannotTakeIsDiskFullAndClosesTheChannel) {
  const std::string report = ReportFromChild(RLIMIT_FSIZE, 700, [] {
    runtime::Channels channels;
    channels.OpenForOutput(1, "full.txt");
    int error = 0, lines = 0;
    // The count goes up once more after the failing write, before the condition is tested, so it
    // ends as the number of the line that failed.
    for (; lines < 20 && error == 0; ++lines) {
      error = ErrorOf([&] { channels.WriteLine(1, std::string(98, 'x')); });  // 100 bytes a line
    }
    std::string r = "error " + std::to_string(error) + " at line " + std::to_string(lines);
    r += channels.IsOpen(1) ? ", still open" : ", closed";
    // The failure has closed the channel, so the next write fails as on any closed channel, and
    // the number is free for another open.
    r += ", next write " + std::to_string(ErrorOf([&] { channels.WriteLine(1, "more"); }));
    r += ", reopen " + std::to_string(ErrorOf([&] { channels.OpenForOutput(1, "other.txt"); }));
    return r;
  });
  EXPECT_EQ(report, "error 61 at line 11, closed, next write 52, reopen 0");
  EXPECT_EQ(SizeOnDisk("full.txt"), 700) << "what the disk took stays; the rest is lost";
}

// Both texts are shorter than a block, so nothing is written before CloseAll. Channel 1 then has
// 22 bytes for a limit of 10 and fails; CloseAll must go on to channel 2, whose 3 bytes fit,
// before it reports the error.
TEST_F(ChannelOutputTest, AFailingWriteOutAtClosingIsDiskFullAndTheChannelIsClosed) {
  const std::string report = ReportFromChild(RLIMIT_FSIZE, 10, [] {
    runtime::Channels channels;
    channels.OpenForOutput(1, "a.txt");
    channels.OpenForOutput(2, "b.txt");
    channels.WriteLine(1, std::string(20, 'a'));
    channels.WriteLine(2, "b");
    const int error = ErrorOf([&] { channels.CloseAll(); });
    return "error " + std::to_string(error) + (channels.IsOpen(1) || channels.IsOpen(2) ? ", open" : ", all closed");
  });
  EXPECT_EQ(report, "error 61, all closed");
  EXPECT_EQ(FileContent("b.txt"), "b\r\n") << "the other channel was still written out";
}

}  // namespace
}  // namespace diskcat::testing
