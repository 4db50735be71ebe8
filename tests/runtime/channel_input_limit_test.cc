// A file read only up to a limit: the bytes of an unfinished append after it are never read, by
// ReadLine or FindLine, however the limit falls against the reader's buffer.

#include <sys/stat.h>

#include <string>
#include <vector>

#include "channels_fixture.h"

namespace diskcat::testing {
namespace {

using ChannelInputLimitTest = ChannelsTest;

TEST_F(ChannelInputLimitTest, NothingPastTheLimitIsRead) {
  const std::string kept = "[DISK]\r\nA        TXT             1 01-05-95   9:03a\r\n";
  std::string many;  // past the reader's buffer of 64 KiB
  while (many.size() < 70000) many += "C        TXT             1 01-05-95   9:03a\r\n";
  const struct {
    const char* what;
    std::string before, after;
  } cases[] = {
      {"a half line after the limit", kept, "[HALF]\r\nB   "},
      {"a limit past the first buffer", kept + many, "[HALF]\r\n"},
      {"nothing before the limit", "", "[HALF]\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("master.cat", c.before + c.after);
    struct stat info;
    ASSERT_EQ(::stat("master.cat", &info), 0);
    runtime::Channels limited;
    limited.LimitInput(info.st_dev, info.st_ino, c.before.size());
    std::vector<std::string> lines;
    limited.OpenForInput(1, "MASTER.CAT");
    while (!limited.AtEnd(1)) {
      lines.emplace_back();
      limited.ReadLine(1, lines.back());
    }
    limited.CloseAll();
    std::string joined;
    for (const std::string& line : lines) joined += line + "\r\n";
    EXPECT_EQ(joined, c.before);
    limited.OpenForInput(1, "master.cat");
    std::string line;
    EXPECT_FALSE(limited.FindLine(1, "[HALF]", line));
    limited.CloseAll();
  }
}

TEST_F(ChannelInputLimitTest, OtherFilesAreReadWhole) {
  WriteFile("master.cat", "[OLD]\r\n");
  WriteFile("dirx.txt", "[NEW]\r\n[MORE]\r\n");
  struct stat info;
  ASSERT_EQ(::stat("master.cat", &info), 0);
  channels.LimitInput(info.st_dev, info.st_ino, 0);
  EXPECT_EQ(ReadAllLines(1, "dirx.txt"), (std::vector<std::string>{"[NEW]", "[MORE]"}));
  EXPECT_EQ(ReadAllLines(1, "master.cat"), std::vector<std::string>{});
}

}  // namespace
}  // namespace diskcat::testing
