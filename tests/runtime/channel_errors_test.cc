// Which error each channel operation fails with, and that a failed open leaves the channel free.

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "channels_fixture.h"
#include "in_child.h"

using namespace diskcat::dos;
using namespace diskcat::runtime;

namespace diskcat::testing {
namespace {

using ChannelErrorTest = ChannelsTest;

// One file name and channel tried both ways; an expected error of 0 means that the open succeeds.
struct OpenCase {
  const char* name;
  int channel;
  std::string file;
  int input_error;   // of OpenForInput; the file "here.txt" and the directory "sub" exist
  int output_error;  // of OpenForOutput
};

// The same name can fail differently by direction: a missing file is an error for input but is
// created for output, and a directory is not found for input but an access error for output. The
// two long names pin the length limit from both sides: 125 + 4 = 129 characters pass and 126 + 4 =
// 130 do not.
TEST_F(ChannelErrorTest, OpeningFailsWithTheErrorOfItsCause) {
  WriteFile("here.txt", "x\r\n");
  MakeDirectory("sub");
  const OpenCase cases[] = {
      {"empty name", 1, "", kBadFileNameOrNumber, kBadFileNameOrNumber},
      {"channel 0", 0, "here.txt", kBadFileNameOrNumber, kBadFileNameOrNumber},
      {"channel 256", 256, "here.txt", kBadFileNameOrNumber, kBadFileNameOrNumber},
      {"channel -1", -1, "here.txt", kBadFileNameOrNumber, kBadFileNameOrNumber},
      {"channel 255 is fine", 255, "here.txt", 0, 0},
      {"asterisk", 1, "*.txt", kBadFileName, kBadFileName},
      {"question mark", 1, "here.tx?", kBadFileName, kBadFileName},
      {"quote", 1, "a\"b", kBadFileName, kBadFileName},
      {"plus", 1, "a+b", kBadFileName, kBadFileName},
      {"comma", 1, "a,b", kBadFileName, kBadFileName},
      {"colon", 1, "a:b", kBadFileName, kBadFileName},
      {"semicolon", 1, "a;b", kBadFileName, kBadFileName},
      {"less-than", 1, "a<b", kBadFileName, kBadFileName},
      {"equals", 1, "a=b", kBadFileName, kBadFileName},
      {"greater-than", 1, "a>b", kBadFileName, kBadFileName},
      {"opening bracket", 1, "a[b", kBadFileName, kBadFileName},
      {"closing bracket", 1, "a]b", kBadFileName, kBadFileName},
      {"vertical bar", 1, "a|b", kBadFileName, kBadFileName},
      {"control character", 1, "a\x01" "b", kBadFileName, kBadFileName},
      {"tab", 1, "a\tb", kBadFileName, kBadFileName},
      {"escape", 1, "a\x1b" "b", kBadFileName, kBadFileName},
      {"130 characters", 1, std::string(126, 'n') + ".txt", kBadFileName, kBadFileName},
      {"129 characters", 1, std::string(125, 'n') + ".txt", dos::kFileNotFound, 0},
      {"a dot and more", 1, ".x", kBadFileName, kBadFileName},
      {"a dot and more in a directory component", 1, "sub/.x/here.txt", kBadFileName, kBadFileName},
      {"three dots", 1, "...", kBadFileName, kBadFileName},
      {"three dots as a directory", 1, ".../here.txt", kBadFileName, kBadFileName},
      {"the current directory", 1, "./here.txt", 0, 0},
      {"the parent directory", 1, "sub/../here.txt", 0, 0},
      {"missing directory", 1, "nodir/here.txt", kPathNotFound, kPathNotFound},
      {"a file as a directory", 1, "here.txt/x.txt", kPathNotFound, kPathNotFound},
      {"missing file", 1, "missing.txt", dos::kFileNotFound, 0},
      {"a directory", 1, "sub", dos::kFileNotFound, kPathFileAccessError},
  };
  for (const OpenCase& c : cases) {
    // An earlier case that opened here.txt for output and closed it has emptied it, so the content
    // is put back before each case.
    WriteFile("here.txt", "x\r\n");
    {
      // Input is tried before output because the output open creates missing.txt, after which the
      // input open would no longer fail. Each direction has its own Channels, since a file still
      // open for input on the same object would make the output open fail with kFileAlreadyOpen.
      Channels fresh;
      EXPECT_EQ(ErrorOf([&] { fresh.OpenForInput(c.channel, c.file); }), c.input_error) << "input: " << c.name;
      // IsOpen is also asked about channels 0, 256 and -1 here, so it has to answer false for
      // numbers out of range.
      EXPECT_EQ(fresh.IsOpen(c.channel), c.input_error == 0) << "input: " << c.name;
    }
    {
      Channels fresh;
      EXPECT_EQ(ErrorOf([&] { fresh.OpenForOutput(c.channel, c.file); }), c.output_error) << "output: " << c.name;
      EXPECT_EQ(fresh.IsOpen(c.channel), c.output_error == 0) << "output: " << c.name;
      fresh.CloseAll();
    }
  }
  EXPECT_EQ(DirectoryListing(), "here.txt missing.txt " + std::string(125, 'n') + ".txt sub")
      << "only the successful opens for output created files";
}

// Links are treated by use: an output file is refused when its name is a link, and so is a file
// named to the constructor, even for input. Any other input file may be reached through a link.
TEST_F(ChannelErrorTest, NoOutputAndNoOwnFileGoesThroughALinkPlantedUnderItsName) {
  WriteFile("victim.txt", "someone else's\r\n");
  ASSERT_EQ(0, ::symlink("victim.txt", "dirx.txt"));
  ASSERT_EQ(0, ::symlink("victim.txt", "master.cat"));
  // The constructor is given "dirx.txt" and the open below asks for "DIRX.TXT", so a name on this
  // list has to match whatever its case.
  Channels own({"dirx.txt"});
  EXPECT_EQ(ErrorOf([&] { own.OpenForOutput(1, "master.cat"); }), kPermissionDenied);
  EXPECT_EQ(ErrorOf([&] { own.OpenForInput(1, "DIRX.TXT"); }), kPermissionDenied);
  EXPECT_FALSE(own.IsOpen(1));
  // Opening for output and closing empties a file, so a link that was followed would show up here
  // as lost content.
  EXPECT_EQ(FileContent("victim.txt"), "someone else's\r\n");
  own.OpenForInput(1, "MASTER.CAT");  // a master catalogue kept elsewhere, linked in
  std::string line;
  own.ReadLine(1, line);
  EXPECT_EQ(line, "someone else's");
}

TEST_F(ChannelErrorTest, AChannelThatIsOpenCannotBeOpenedAgain) {
  WriteFile("a.txt", "a\r\n");
  WriteFile("b.txt", "b\r\n");
  channels.OpenForInput(1, "a.txt");
  channels.OpenForOutput(2, "out.txt");
  // A busy channel is refused whether its mode and the new one are the same or differ; the file
  // asked for plays no part, as b.txt is not open anywhere.
  EXPECT_EQ(ErrorOf([&] { channels.OpenForInput(1, "b.txt"); }), kFileAlreadyOpen);
  EXPECT_EQ(ErrorOf([&] { channels.OpenForOutput(1, "other.txt"); }), kFileAlreadyOpen);
  EXPECT_EQ(ErrorOf([&] { channels.OpenForInput(2, "b.txt"); }), kFileAlreadyOpen);
  std::string line;
  channels.ReadLine(1, line);
  EXPECT_EQ(line, "a") << "the channel still reads its own file";
  // The check for a busy channel has to come before the file is created, or the refused open would
  // leave an empty other.txt behind.
  EXPECT_EQ(FileContent("other.txt"), "<missing>");
}

// One Channels object refuses to open for output a file it already holds on another channel, in
// either mode. Names are matched to existing files without regard to case, so OUT.TXT finds
// out.txt.
TEST_F(ChannelErrorTest, TheSameFileCannotBeOpenedForOutputTwiceUnderAnySpelling) {
  WriteFile("in.txt", "x\r\n");
  struct {
    const char* name;
    const char* first;   // opened on channel 1, for input when it starts with '<'
    const char* second;  // then opened for output on channel 2
  } const cases[] = {
      {"the same spelling", "out.txt", "out.txt"},
      {"another case", "out.txt", "OUT.TXT"},
      {"through a directory", "out.txt", "./Out.Txt"},
      {"open for input", "<in.txt", "IN.TXT"},
  };
  for (const auto& c : cases) {
    Channels fresh;
    const std::string first = c.first;
    // The '<' is only a mark in the table: substr(1) drops it, so "<in.txt" opens in.txt for
    // input.
    if (first[0] == '<') {
      fresh.OpenForInput(1, first.substr(1));
    } else {
      fresh.OpenForOutput(1, first);
    }
    EXPECT_EQ(ErrorOf([&] { fresh.OpenForOutput(2, c.second); }), kFileAlreadyOpen) << c.name;
    EXPECT_FALSE(fresh.IsOpen(2)) << c.name;
  }
  // A refused open that had created a file under its own spelling would add OUT.TXT or Out.Txt to
  // this listing.
  EXPECT_EQ(DirectoryListing(), "in.txt out.txt");
}

// A hard link gives one file two unrelated names, so comparing names, even without case, would
// miss that both are the same file. The second half guards against the opposite mistake of
// comparing content: both files are empty, yet they are different files.
TEST_F(ChannelErrorTest, TheSameFileIsKnownByWhatItIsNotByItsName) {
  WriteFile("first.txt", "");
  ASSERT_EQ(::link("first.txt", "second.txt"), 0);
  channels.OpenForOutput(1, "first.txt");
  EXPECT_EQ(ErrorOf([&] { channels.OpenForOutput(2, "second.txt"); }), kFileAlreadyOpen) << "a second link";
  WriteFile("other.txt", "");
  EXPECT_EQ(ErrorOf([&] { channels.OpenForOutput(3, "other.txt"); }), 0) << "another file of the same content";
}

// The operation takes the Channels as a parameter, so the table can be built once and each case
// run on a new object.
struct ModeCase {
  const char* name;
  std::function<void(Channels&)> operation;
  int error;
};

// Channel 1 is open for input, 2 for output and 3 not at all. The errors are not uniform: reading
// from an output channel is kInputPastEndOfFile, whereas AtEnd on it and WriteLine on an input
// channel are kBadFileMode.
TEST_F(ChannelErrorTest, LineOperationsFailOnAChannelOfTheWrongModeOrNotOpen) {
  WriteFile("in.txt", "x\r\n");
  // A failed ReadLine must leave the caller's string as it was, which is checked after each case.
  std::string line = "kept";
  const ModeCase cases[] = {
      {"AtEnd on output", [](Channels& c) { c.AtEnd(2); }, kBadFileMode},
      {"ReadLine on output", [&](Channels& c) { c.ReadLine(2, line); }, kInputPastEndOfFile},
      {"WriteLine on input", [](Channels& c) { c.WriteLine(1, "x"); }, kBadFileMode},
      {"AtEnd on a closed channel", [](Channels& c) { c.AtEnd(3); }, kBadFileNameOrNumber},
      {"ReadLine on a closed channel", [&](Channels& c) { c.ReadLine(3, line); }, kBadFileNameOrNumber},
      {"WriteLine on a closed channel", [](Channels& c) { c.WriteLine(3, "x"); }, kBadFileNameOrNumber},
      {"AtEnd on channel 0", [](Channels& c) { c.AtEnd(0); }, kBadFileNameOrNumber},
      {"WriteLine on channel 256", [](Channels& c) { c.WriteLine(256, "x"); }, kBadFileNameOrNumber},
  };
  for (const ModeCase& c : cases) {
    Channels fresh;
    fresh.OpenForInput(1, "in.txt");
    fresh.OpenForOutput(2, "out.txt");
    EXPECT_EQ(ErrorOf([&] { c.operation(fresh); }), c.error) << c.name;
    // Output is buffered, so only after closing would a line wrongly accepted by an operation
    // appear in out.txt.
    fresh.CloseAll();
    EXPECT_EQ(FileContent("out.txt"), "") << c.name << ": nothing reached the output file";
    EXPECT_EQ(line, "kept") << c.name;
  }
}

// The failure must not alter the channel's state, so that a caller that retries gets the same
// error each time.
TEST_F(ChannelErrorTest, AReadAfterAClosedChannelFailsEveryTime) {
  WriteFile("in.txt", "x\r\n");
  channels.OpenForInput(1, "in.txt");
  channels.CloseChannel(1);
  std::string line;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    EXPECT_EQ(ErrorOf([&] { channels.ReadLine(1, line); }), kBadFileNameOrNumber) << "attempt " << attempt;
  }
}

// Closing is harmless for a channel never opened, one closed already and even channel 0, which the
// open calls reject as a bad number.
TEST_F(ChannelErrorTest, ClosingAChannelThatIsNotOpenDoesNothing) {
  WriteFile("in.txt", "x\r\n");
  channels.OpenForInput(1, "in.txt");
  channels.CloseAll();
  EXPECT_EQ(ErrorOf([&] { channels.CloseChannel(3); }), 0);
  EXPECT_EQ(ErrorOf([&] { channels.CloseChannel(1); }), 0);
  EXPECT_EQ(ErrorOf([&] { channels.CloseChannel(0); }), 0);
  EXPECT_EQ(ErrorOf([&] { channels.CloseAll(); }), 0);
  EXPECT_EQ(ErrorOf([&] { channels.OpenForInput(1, "in.txt"); }), 0) << "the closed channel is free again";
}

TEST_F(ChannelErrorTest, RunningOutOfHandlesIsTooManyFiles) {
  // With RLIMIT_NOFILE at 24, descriptors stay below 24, so the opens run out long before channel
  // 255. The channel at which that happens is left out of the report, because it depends on how
  // many descriptors the child already holds.
  const std::string report = ReportFromChild(RLIMIT_NOFILE, 24, [] {
    Channels channels;
    int channel = 1, error = 0;
    for (; channel <= 255; ++channel) {
      error = ErrorOf([&] { channels.OpenForOutput(channel, "f" + std::to_string(channel) + ".txt"); });
      if (error != 0) break;
    }
    std::string r = "error " + std::to_string(error);
    r += channels.IsOpen(channel) ? ", the channel is open" : ", the channel is free";
    // One closed channel gives back the handle that the retry needs. The retry uses the very
    // channel that failed, which shows that the failure did not leave it occupied.
    channels.CloseChannel(1);
    r += ", after closing one: " + std::to_string(ErrorOf([&] { channels.OpenForOutput(channel, "again.txt"); }));
    return r;
  });
  EXPECT_EQ(report, "error 67, the channel is free, after closing one: 0");
}

// Three causes have to give the same error: a file that may not be read, one that may not be
// written, and a new file in a directory that may not be entered.
TEST_F(ChannelErrorTest, AFileTheSystemMayNotOpenIsPermissionDenied) {
  WriteFile("open.txt", "x\r\n");
  WriteFile("locked.txt", "x\r\n");
  ASSERT_EQ(::chmod("locked.txt", 0), 0);
  MakeDirectory("closed");
  ASSERT_EQ(::chmod("closed", 0), 0);
  // Root opens files whatever their mode: the opening is tried by a child that gives root up, in
  // a directory it may search.
  if (::geteuid() == 0) {
    // A group of -1 leaves the group unchanged; only the owner of the working directory changes.
    ASSERT_EQ(::chown(".", NobodyUid(), static_cast<gid_t>(-1)), 0);
  }
  // open.txt is the control: its 0 shows that the child can reach the directory and open files
  // there, so the other failures come from the modes set above.
  const std::string report = ReportFromUnprivilegedChild([this] {
    return "readable " + std::to_string(ErrorOf([&] { channels.OpenForInput(4, "open.txt"); })) +
           ", input " + std::to_string(ErrorOf([&] { channels.OpenForInput(1, "locked.txt"); })) +
           ", output " + std::to_string(ErrorOf([&] { channels.OpenForOutput(2, "locked.txt"); })) +
           ", new in a closed directory " +
           std::to_string(ErrorOf([&] { channels.OpenForOutput(3, "closed/new.txt"); }));
  });
  const std::string denied = std::to_string(kPermissionDenied);
  EXPECT_EQ(report, "readable 0, input " + denied + ", output " + denied + ", new in a closed directory " + denied);
  ::chmod("locked.txt", 0600);
  // The mode had to be restored before this read; the refused output open must not have emptied
  // the file.
  EXPECT_EQ(FileContent("locked.txt"), "x\r\n");
}

}  // namespace
}  // namespace diskcat::testing
