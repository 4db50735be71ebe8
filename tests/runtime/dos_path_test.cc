// DOS names on a case-sensitive file system: the spelling as written first, else the first entry
// in byte order that equals it ignoring the case of a-z, for every component.

#include <string>

#include "channels_fixture.h"
#include "dos/dos_path.h"

using namespace diskcat::dos;

namespace diskcat::testing {
namespace {

using DosPathTest = ChannelsTest;

// The first line of `name` opened on a channel, or "error N".
std::string FirstLine(runtime::Channels& channels, const std::string& name) {
  std::string line;
  // Opening and reading share one ErrorOf, so a failure in either step gives the number.
  const int error = ErrorOf([&] {
    channels.OpenForInput(9, name);
    channels.ReadLine(9, line);
  });
  // The channel is closed after a failure too, which leaves number 9 free for the next call.
  channels.CloseChannel(9);
  return error == 0 ? line : "error " + std::to_string(error);
}

// Each file holds a different line, so the line read tells which file the name led to. For
// "cats\OLD\1995.CAT" every component is matched on its own: Cats, then old, then 1995.cat.
TEST_F(DosPathTest, CapitalisedNamesFindFilesWrittenInAnyCase) {
  MakeDirectory("Cats");
  MakeDirectory("Cats/old");
  WriteFile("master.cat", "master\r\n");
  WriteFile("Cats/Master.Cat", "in cats\r\n");
  WriteFile("Cats/old/1995.cat", "old\r\n");
  struct {
    const char* name;
    const char* file;
    const char* line;
  } const cases[] = {
      {"as written", "master.cat", "master"},
      {"the command tail's capitals", "MASTER.CAT", "master"},
      {"a directory component", "CATS/MASTER.CAT", "in cats"},
      {"backslashes separate too", "CATS\\MASTER.CAT", "in cats"},
      {"two directory components", "cats\\OLD\\1995.CAT", "old"},
      {"doubled separators", "CATS//master.cat", "in cats"},
      {"no such name in any case", "MASTER.CA", "error 53"},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstLine(channels, c.file), c.line) << c.name;
  // Through /proc/self/cwd, so that the name stays within the longest path whatever the temporary
  // directory's own path.
  EXPECT_EQ(FirstLine(channels, "/proc/self/cwd/CATS/MASTER.CAT"), "in cats") << "an absolute name";
}

// In byte order A.TXT comes before a.txt, so reading "lower" shows that the exact spelling is
// tried before any search by case.
TEST_F(DosPathTest, TheSpellingAsWrittenWinsOverACaseMatch) {
  WriteFile("A.TXT", "upper\r\n");
  WriteFile("a.txt", "lower\r\n");
  EXPECT_EQ(FirstLine(channels, "a.txt"), "lower");
  EXPECT_EQ(FirstLine(channels, "A.TXT"), "upper");
}

// None of the four files is spelled MASTER.CAT, so byte order decides. Capitals sort before small
// letters: MASTER.cAt beats Master.cat at the second byte, A (0x41) against a (0x61), and both
// come before the names starting with m.
TEST_F(DosPathTest, SeveralCaseMatchesGiveTheFirstInByteOrder) {
  WriteFile("master.cat", "m\r\n");
  WriteFile("Master.cat", "M\r\n");
  WriteFile("MASTER.cAt", "MA\r\n");
  WriteFile("mASTER.CAT", "mA\r\n");
  EXPECT_EQ(FirstLine(channels, "MASTER.CAT"), "MA");
  MakeDirectory("dir");
  MakeDirectory("Dir");
  MakeDirectory("DIR");
  WriteFile("Dir/x.txt", "Dir\r\n");
  WriteFile("DIR/x.txt", "DIR\r\n");
  // DIR sorts before Dir, and dir sorts last. The directory dir has no x.txt, so choosing it would
  // give an error instead of a line.
  EXPECT_EQ(FirstLine(channels, "dIR/x.txt"), "DIR") << "for directories too";
}

// The T folds to t while 0x82 and 0xe9 must match byte for byte.
TEST_F(DosPathTest, OnlyAToZAreFoldedOtherCodesCompareExactly) {
  WriteFile("\x82t\xe9.txt", "accented\r\n");
  EXPECT_EQ(FirstLine(channels, "\x90T\xe9.TXT"), "error 53") << "0x82 and 0x90 are different names";
  EXPECT_EQ(FirstLine(channels, "\x82T\xe9.TXT"), "accented");
  EXPECT_TRUE(EqualIgnoringAsciiCase("@[`{", "@[`{"));
  // The characters tested here sit just outside the letter ranges, @ before A and [ after Z, so a
  // range that is one too wide is caught.
  EXPECT_FALSE(EqualIgnoringAsciiCase("@", "`")) << "0x40 and 0x60 differ by the case bit but are not letters";
  EXPECT_FALSE(EqualIgnoringAsciiCase("[", "{"));
}

// The listing must hold a single name: a second file called dirx.txt would mean that the output
// had missed the existing one.
TEST_F(DosPathTest, OutputGoesToTheExistingFileOfAnotherCase) {
  WriteFile("DIRX.TXT", "old\r\n");
  channels.OpenForOutput(1, "dirx.txt");
  channels.WriteLine(1, "new");
  channels.CloseAll();
  EXPECT_EQ(DirectoryListing(), "DIRX.TXT");
  EXPECT_EQ(FileContent("DIRX.TXT"), "new\r\n");
}

// Only the directory part has an entry to match; the new file's own name is kept as written.
// Opening and closing without a write is enough to create it.
TEST_F(DosPathTest, ANewFileInADirectoryOfAnotherCaseLandsInThatDirectory) {
  MakeDirectory("Out");
  channels.OpenForOutput(1, "OUT\\new.txt");
  channels.CloseAll();
  EXPECT_EQ(DirectoryListing("Out"), "new.txt");
}

// The flag concerns the components before the last one. FILE matches the plain file named file,
// which cannot be entered, so it counts as missing. When just the last component is absent, the
// path keeps the caller's spelling, which an output file can then be created under.
TEST_F(DosPathTest, AMissingDirectoryIsReportedAsSuch) {
  WriteFile("file", "");
  EXPECT_TRUE(ResolveDosPath("nodir/x.txt").directory_missing);
  EXPECT_TRUE(ResolveDosPath("FILE/x.txt").directory_missing) << "a file is no directory";
  EXPECT_FALSE(ResolveDosPath("x.txt").directory_missing) << "a missing file is no missing directory";
  EXPECT_EQ(ResolveDosPath("x.txt").path, "x.txt");
}

}  // namespace
}  // namespace diskcat::testing
