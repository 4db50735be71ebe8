// copy, append, del, mode and redirection, run through the real diskcat-cmd in a temporary directory.

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "cmd_test_support.h"

namespace diskcat::cmd::testing {
namespace {

constexpr const char* kCopied = "        1 file(s) copied\r\n";
constexpr const char* kNotCopied = "        0 file(s) copied\r\n";

// Each test works in a fresh directory of its own. The leading :: is needed, because inside this
// namespace a plain testing means diskcat::cmd::testing.
class FileCommandsTest : public ::testing::Test {
 protected:
  // Any cwd the caller set is replaced; the other options, such as the file size limit, pass
  // through. The drive image is only a path that nothing here creates, so it does not turn up in
  // Names().
  RunResult Cmd(const std::string& text, RunOptions options = {}) {
    options.cwd = dir_.path();
    return Interpreter(text, dir_.File("no-drive.img"), options);
  }
  std::string Path(const std::string& name) const { return dir_.File(name); }
  // Sorted because readdir promises no order. Names with a leading dot are kept, so a hidden
  // temporary file would show up too.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir_.path().c_str());
    while (dirent* e = ::readdir(d)) {
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }
  // Tells a file written in place, which keeps its inode, from one replaced by a new file.
  ino_t Inode(const std::string& name) const {
    struct stat info {};
    ::stat(Path(name).c_str(), &info);
    return info.st_ino;
  }

  TempDir dir_;
};

TEST_F(FileCommandsTest, CopyMakesAByteForByteCopyAndLeavesNoTemporaryFile) {
  std::string bytes;
  // Steps of 7 run through all 256 byte values before repeating, Ctrl-Z and zero among them, so a
  // copy that treated the data as text would be caught.
  for (int i = 0; i < 300000; ++i) bytes += static_cast<char>(i * 7);
  WriteFile(Path("dirx.txt"), bytes);
  WriteFile(Path("diry.txt"), "older and longer content that must go entirely");
  const RunResult run = Cmd("copy dirx.txt diry.txt");
  EXPECT_EQ(run.out, kCopied);
  EXPECT_EQ(ReadFile(Path("diry.txt")), bytes);
  EXPECT_EQ(Names(), (std::vector<std::string>{"dirx.txt", "diry.txt"}));
}

// The lookup is put to the test where the file system tells case apart: DIRX.TXT itself does not
// exist there.
TEST_F(FileCommandsTest, NamesAreFoundIgnoringCaseAndNewFilesKeepTheirSpelling) {
  WriteFile(Path("dirx.txt"), "listing\r\n");
  EXPECT_EQ(Cmd("COPY DIRX.TXT diry.txt").out, kCopied);
  EXPECT_EQ(ReadFile(Path("diry.txt")), "listing\r\n");
  EXPECT_EQ(Cmd("copy Dirx.Txt DIRY.TXT").out, kCopied);  // replaces diry.txt, not a new DIRY.TXT
  EXPECT_EQ(Names(), (std::vector<std::string>{"dirx.txt", "diry.txt"}));
}

TEST_F(FileCommandsTest, CopyOfAMissingFileSaysSoAndChangesNothing) {
  WriteFile(Path("diry.txt"), "keep");
  const RunResult run = Cmd("copy dirx.txt diry.txt>nul");
  EXPECT_EQ(run.err, "File not found - dirx.txt\r\n");  // seen even with the output discarded
  // The "0 file(s) copied" line went to nul; only the error stream escapes the redirection.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadFile(Path("diry.txt")), "keep");
}

TEST_F(FileCommandsTest, CopyOntoItselfIsRefused) {
  WriteFile(Path("a.txt"), "same");
  // The two spellings differ, so the refusal has to rest on the file found, and it must come
  // before the destination is emptied.
  const RunResult run = Cmd("copy a.txt A.TXT");
  EXPECT_EQ(run.err, "File cannot be copied onto itself\r\n");
  EXPECT_EQ(run.out, kNotCopied);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadFile(Path("a.txt")), "same");
}

TEST_F(FileCommandsTest, AppendAddsTheSourceAfterDroppingAnEndingCtrlZ) {
  // Only a Ctrl-Z that is the destination's last byte goes, and just one: "A", Ctrl-Z, Ctrl-Z plus
  // "B" keeps the first. Literals are split after \x1A because B and C would be read as hex
  // digits, and the strings with zero bytes need their explicit lengths.
  const struct {
    const char* title;
    std::string dest, source, expected;
  } cases[] = {
      {"plain", "[A]\r\nx\r\n", "[B]\r\ny\r\n", "[A]\r\nx\r\n[B]\r\ny\r\n"},
      {"Ctrl-Z at the end", "[A]\r\n\x1A", "[B]\r\n", "[A]\r\n[B]\r\n"},
      {"empty destination", "", "[B]\r\n", "[B]\r\n"},
      {"destination only a Ctrl-Z", "\x1A", "[B]\r\n", "[B]\r\n"},
      {"empty source drops the Ctrl-Z", "[A]\r\n\x1A", "", "[A]\r\n"},
      {"only the last Ctrl-Z goes", "A\x1A\x1A", "B", "A\x1A" "B"},
      {"a Ctrl-Z inside the source stays", "A", "B\x1A" "C", "AB\x1A" "C"},
      {"bytes of every value", std::string("\0\xFF\r", 3), std::string("\x80\0\n", 3),
       std::string("\0\xFF\r\x80\0\n", 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    WriteFile(Path("dirz.udt"), c.dest);
    WriteFile(Path("dirx.txt"), c.source);
    // Taken after WriteFile has set up the case, so that a change can only come from the command.
    const ino_t before = Inode("dirz.udt");
    const RunResult run = Cmd("copy dirz.udt + dirx.txt dirz.udt>nul");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile(Path("dirz.udt")), c.expected);
    EXPECT_EQ(Inode("dirz.udt"), before);  // appended in place, not rewritten
  }
}

// The second command builds on the first: "A" and "B" give "AB", then "B" is added again for
// "ABB". The plus sign works with and without blanks around it.
TEST_F(FileCommandsTest, AppendReportsOneFileCopied) {
  WriteFile(Path("dirz.udt"), "A");
  WriteFile(Path("dirx.txt"), "B");
  EXPECT_EQ(Cmd("copy dirz.udt+dirx.txt dirz.udt").out, kCopied);
  EXPECT_EQ(Cmd("copy DIRZ.UDT + DIRX.TXT").out, kCopied);  // no destination: onto the first
  EXPECT_EQ(ReadFile(Path("dirz.udt")), "ABB");
}

TEST_F(FileCommandsTest, AppendOfAMissingSourceLeavesTheDestination) {
  WriteFile(Path("dirz.udt"), "A\x1A");
  const RunResult run = Cmd("copy dirz.udt + dirx.txt dirz.udt");
  EXPECT_EQ(run.err, "File not found - dirx.txt\r\n");
  EXPECT_EQ(run.out, kNotCopied);
  // The Ctrl-Z is still there, so a missing source must be noticed before the destination is cut.
  EXPECT_EQ(ReadFile(Path("dirz.udt")), "A\x1A");
}

// The four old contents are 11, 12, 0 and 4097 bytes long: with and without a Ctrl-Z to put back,
// empty, and just past 4096 bytes.
TEST_F(FileCommandsTest, AFailingAppendLeavesTheDestinationExactlyAsItWas) {
  const std::string listing(20000, 'L');
  for (const std::string& old : {std::string("[A]\r\nline\r\n"), std::string("[A]\r\nline\r\n\x1A"),
                                 std::string(), std::string(4096, 'x') + "\x1A"}) {
    SCOPED_TRACE(old.size());
    WriteFile(Path("dirz.udt"), old);
    WriteFile(Path("dirx.txt"), listing);
    RunOptions options;
    // The limit lets 5000 of the 20000 bytes in, so the append fails after it could have begun
    // writing and has to undo its work.
    options.file_size_limit = old.size() + 5000;  // part of the listing would fit
    const RunResult run = Cmd("copy dirz.udt + dirx.txt dirz.udt", options);
    EXPECT_EQ(run.status, 1);
    // By default a write past the file size limit raises SIGXFSZ, which ends the process; the
    // command must live on to restore the file and report.
    EXPECT_FALSE(run.signalled);
    EXPECT_EQ(run.err, "File too large - dirz.udt\r\n");
    EXPECT_EQ(run.out, kNotCopied);
    EXPECT_EQ(ReadFile(Path("dirz.udt")), old);
    EXPECT_EQ(Names(), (std::vector<std::string>{"dirx.txt", "dirz.udt"}));  // no record left
  }
}

TEST_F(FileCommandsTest, AFailingCopyLeavesTheDestinationAndNoTemporaryFile) {
  WriteFile(Path("dirx.txt"), std::string(20000, 'L'));
  WriteFile(Path("diry.txt"), "previous");
  RunOptions options;
  // The old destination is far below the limit, so only the new content of 20000 bytes can hit it.
  options.file_size_limit = 5000;
  const RunResult run = Cmd("copy dirx.txt diry.txt", options);
  EXPECT_EQ(run.err, "File too large - diry.txt\r\n");
  EXPECT_EQ(run.out, kNotCopied);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadFile(Path("diry.txt")), "previous");
  EXPECT_EQ(Names(), (std::vector<std::string>{"dirx.txt", "diry.txt"}));
}

TEST_F(FileCommandsTest, DelRemovesTheFileFoundIgnoringCase) {
  WriteFile(Path("dirx.txt"), "x");
  EXPECT_EQ(Cmd("del DIRX.TXT>nul").status, 0);
  EXPECT_TRUE(Names().empty());
  const RunResult missing = Cmd("del dirx.txt");
  // Messages from del come on the normal output, unlike those of copy, so a redirection would take
  // them away.
  EXPECT_EQ(missing.out, "File not found\r\n");
  EXPECT_EQ(missing.status, 1);
}

TEST_F(FileCommandsTest, DelRefusesADirectory) {
  ASSERT_EQ(::mkdir(Path("sub").c_str(), 0755), 0);
  EXPECT_EQ(Cmd("del sub").out, "Access denied\r\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"sub"});
}

TEST_F(FileCommandsTest, ModeCo80PrintsAFormFeed) {
  // The form feed is the entire output, with no line end after it.
  for (const char* text : {"mode co80", "MODE CO80", "Mode Co80"}) EXPECT_EQ(Cmd(text).out, "\f") << text;
  EXPECT_EQ(Cmd("mode").out, "Required parameter missing\r\n");
}

// Each of these fails with its message on the error stream and nothing on the output. In "dir A:>"
// the redirection lacks a file name, which makes it a syntax error.
TEST_F(FileCommandsTest, UnknownCommandsAndDrives) {
  const struct {
    const char* text;
    const char* err;
  } cases[] = {
      {"format a:", "Bad command or file name\r\n"},  {"dirx", "Bad command or file name\r\n"},
      {"dir B:", "Invalid drive specification\r\n"}, {"dir c:", "Invalid drive specification\r\n"},
      {"label B:", "Invalid drive specification\r\n"}, {"dir A:>", "Syntax error\r\n"},
  };
  for (const auto& c : cases) {
    const RunResult run = Cmd(c.text);
    EXPECT_EQ(run.err, c.err) << c.text;
    EXPECT_EQ(run.out, "") << c.text;
    EXPECT_EQ(run.status, 1) << c.text;
  }
  // An empty command line is no error.
  EXPECT_EQ(Cmd("").status, 0);
}

TEST_F(FileCommandsTest, RedirectedFileIsCreatedOrEmptiedBeforeTheCommandRuns) {
  WriteFile(Path("dirx.txt"), "stale listing\r\n");
  // The command fails, yet the stale listing is gone: the file is emptied first, so a failed dir
  // cannot leave old contents to be taken for new ones.
  EXPECT_EQ(Cmd("dir B:>dirx.txt").err, "Invalid drive specification\r\n");
  EXPECT_EQ(ReadFile(Path("dirx.txt")), "");
  // The error message goes to the error stream, so out.txt holds only the count; the >> below then
  // adds to it.
  Cmd("copy missing.txt x.txt>out.txt");
  EXPECT_EQ(ReadFile(Path("out.txt")), kNotCopied);
  Cmd("mode co80 >> out.txt");
  EXPECT_EQ(ReadFile(Path("out.txt")), std::string(kNotCopied) + "\f");
  EXPECT_EQ(Cmd("mode co80>NUL").out, "");
  EXPECT_EQ(Cmd("mode co80>nosuchdir/out.txt").err, "File creation error\r\n");
  // Neither NUL nor the missing directory has left a file behind.
  EXPECT_EQ(Names(), (std::vector<std::string>{"dirx.txt", "out.txt"}));
}

TEST(InterpreterArgumentsTest, WithoutSlashCItRefusesToRun) {
  // The qualifier is needed: within a test body a plain Run would find the member of the same name
  // in GoogleTest's Test class.
  const RunResult run = testing::Run({DISKCAT_CMD_PATH, "dir", "A:"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("/C"), std::string::npos);
}

TEST(InterpreterArgumentsTest, HelpAndVersionPrintAndSucceed) {
  const RunResult help = testing::Run({DISKCAT_CMD_PATH, "--help"});
  EXPECT_EQ(help.status, 0);
  // Searching backwards from position 0 can only match at the start, so this checks how the help
  // begins.
  EXPECT_EQ(help.out.rfind("usage: diskcat-cmd /C COMMAND\n", 0), 0u) << help.out;
  // Measures each line up to its line feed, which is not counted; text after the last line feed is
  // not measured.
  for (std::size_t start = 0, end; (end = help.out.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 80u) << help.out.substr(start, end - start);
  }
  const RunResult version = testing::Run({DISKCAT_CMD_PATH, "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "diskcat-cmd 1.0.0\n");
  EXPECT_EQ(testing::Run({DISKCAT_CMD_PATH}).status, 2);
}

TEST_F(FileCommandsTest, OutputThatCannotBeKeptFailsTheCommand) {
  WriteFile(Path("a.txt"), "A");
  // On Linux each write to /dev/full fails for lack of space. The status must then be 1 even when
  // the command's own work succeeded, while nul and an ordinary file leave it at 0.
  const struct {
    const char* text;
    int status;
    const char* err;
  } cases[] = {
      {"mode co80>/dev/full", 1, "Insufficient disk space\r\n"},
      {"copy a.txt b.txt>/dev/full", 1, "Insufficient disk space\r\n"},  // copied, but the report is lost
      {"copy a.txt b.txt>nul", 0, ""},
      {"mode co80>out.txt", 0, ""},
  };
  for (const auto& c : cases) {
    const RunResult run = Cmd(c.text);
    EXPECT_EQ(run.status, c.status) << c.text;
    EXPECT_EQ(run.err, c.err) << c.text;
  }
  EXPECT_EQ(ReadFile(Path("b.txt")), "A");
  EXPECT_EQ(ReadFile(Path("out.txt")), "\f");
}

}  // namespace
}  // namespace diskcat::cmd::testing
