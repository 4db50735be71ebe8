// `Label A:` answered on a pseudo-terminal; the result checked with mdir and fsck.fat.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>


#include "cmd_test_support.h"
#include "fat_images.h"
#include "pty_session.h"

namespace diskcat::cmd::testing {
namespace {

constexpr const char* kQuestion = "Volume label (11 characters, ENTER for none)? ";
constexpr const char* kDeleteQuestion = "Delete current volume label (Y/N)? ";

std::map<std::string, std::string> DriveEnv(const std::string& image) {
  return {{"DISKCAT_DRIVE_A", image}};
}

// The terminal turns each line feed into CR LF, as the console's does; the interpreter's own CR LF
// therefore arrives as CR CR LF, which the teletype shows the same.
std::string Shown(std::string text) {
  // Each match loses its first CR and the search starts over from the front, so longer runs shrink
  // too: CR CR CR LF becomes CR CR LF, then CR LF.
  for (std::size_t at; (at = text.find("\r\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// With -n fsck.fat writes nothing, so the image stays as the interpreter left it. A failed check
// prints both outputs and lets the test go on.
void ExpectFsckClean(const std::string& image) {
  const RunResult check = Run({"fsck.fat", "-n", image});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

TEST(LabelDialogTest, TypedLabelIsWrittenInCapitals) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440, {"-i", "2EA08AF6"});
  AddTypicalFiles(dir, image);
  PtySession session({DISKCAT_CMD_PATH, "/C", "Label A:"}, DriveEnv(image));
  EXPECT_EQ(Shown(session.WaitFor(kQuestion)),
            std::string(" Volume in drive A has no label\r\n Volume Serial Number is 2EA0-8AF6\r\n") + kQuestion);
  // The terminal sends CR for ENTER, so typed answers end in CR and not in LF.
  session.Type("my disk\r");
  std::string rest;
  EXPECT_EQ(session.Finish(&rest), 0);
  EXPECT_EQ(Shown(rest), "my disk\r\n");  // the interpreter's own echo, nothing more
  EXPECT_EQ(Mdir(image).label, "MY DISK");
  EXPECT_EQ(Mdir(image).serial, "2EA0-8AF6");
  EXPECT_NE(Interpreter("dir A:", image).out.find(" Volume in drive A is MY DISK\r\n"), std::string::npos);
  ExpectFsckClean(image);
}

TEST(LabelDialogTest, InvalidAnswersAreRefusedAndAskedAgain) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 720, {"-n", "OLD"});
  PtySession session({DISKCAT_CMD_PATH, "/C", "label a:"}, DriveEnv(image));
  EXPECT_NE(Shown(session.WaitFor(kQuestion)).find(" Volume in drive A is OLD\r\n"), std::string::npos);
  // A dot, a star and brackets are invalid characters; "twelve chars" is 6 + 1 + 5 = 12 long, one
  // too many. The accepted "eleven char" below is 6 + 1 + 4 = 11, the longest that fits.
  const struct {
    const char* typed;
    const char* message;
  } refused[] = {
      {"bad.name", "Invalid characters in volume label"},
      {"twelve chars", "Label too long"},
      {"a*b", "Invalid characters in volume label"},
      {"x[1]", "Invalid characters in volume label"},
  };
  for (const auto& r : refused) {
    session.Type(std::string(r.typed) + "\r");
    // The earlier question has already been taken, so the text here begins with the echo of this
    // answer. Waiting for the question again also keeps the next answer from being typed too soon.
    EXPECT_EQ(Shown(session.WaitFor(kQuestion)), std::string(r.typed) + "\r\n" + r.message + "\r\n" + kQuestion);
  }
  session.Type("eleven char\r");
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(Mdir(image).label, "ELEVEN CHAR");
  ExpectFsckClean(image);
}

TEST(LabelDialogTest, EmptyAnswerOnALabelledDisketteOffersToDelete) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440, {"-n", "DOOMED"});
  AddTypicalFiles(dir, image);
  PtySession session({DISKCAT_CMD_PATH, "/C", "Label A:"}, DriveEnv(image));
  session.WaitFor(kQuestion);
  session.Type("\r");
  session.WaitFor(kDeleteQuestion);
  // Neither yes nor no: the delete question must come again, not take this as consent.
  session.Type("maybe\r");
  session.WaitFor(kDeleteQuestion);
  session.Type("y\r");
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_FALSE(Mdir(image).label);
  EXPECT_NE(Interpreter("dir A:", image).out.find(" Volume in drive A has no label\r\n"), std::string::npos);
  ExpectFsckClean(image);
}

TEST(LabelDialogTest, DeclinedDeleteKeepsTheLabel) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440, {"-n", "KEEPER"});
  PtySession session({DISKCAT_CMD_PATH, "/C", "Label A:"}, DriveEnv(image));
  session.WaitFor(kQuestion);
  // Blanks alone count as an empty answer, so they lead to the delete question as a bare ENTER
  // does.
  session.Type("   \r");
  session.WaitFor(kDeleteQuestion);
  session.Type("N\r");
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(Mdir(image).label, "KEEPER");
}

TEST(LabelDialogTest, EmptyAnswerOnAnUnlabelledDisketteChangesNothing) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440);
  // Taken before the session starts, so the comparison at the end covers the whole image.
  const std::string before = ReadFile(image);
  PtySession session({DISKCAT_CMD_PATH, "/C", "Label A:"}, DriveEnv(image));
  session.WaitFor(kQuestion);
  session.Type("\r");
  std::string rest;
  EXPECT_EQ(session.Finish(&rest), 0);
  EXPECT_EQ(rest.find("Delete"), std::string::npos);
  EXPECT_EQ(ReadFile(image), before);
}

// An image that not even root may write: immutable where the file system allows it, else a
// read-only loop device over it. Neither being possible fails the test rather than skip it.
class UnwritableImage {
 public:
  // If chattr fails, losetup prints the device it took, and the text before the line feed becomes
  // the path: "/dev/loop3\n" gives "/dev/loop3". If both fail, path_ stays empty, which the test
  // must check before using it.
  explicit UnwritableImage(const std::string& image) : image_(image) {
    if (Run({"chattr", "+i", image}).status == 0) {
      path_ = image;
      immutable_ = true;
      return;
    }
    const RunResult loop = Run({"losetup", "--find", "--show", "--read-only", image});
    if (loop.status == 0 && !loop.out.empty()) path_ = loop_ = loop.out.substr(0, loop.out.find('\n'));
  }
  // An immutable file cannot be deleted, so this has to run before the temporary directory is
  // cleared: declare the object after its TempDir, as destruction runs in reverse order.
  ~UnwritableImage() {
    if (immutable_) Run({"chattr", "-i", image_});
    if (!loop_.empty()) Run({"losetup", "-d", loop_});
  }
  const std::string& path() const { return path_; }

 private:
  std::string image_, path_, loop_;
  bool immutable_ = false;
};

TEST(LabelDialogTest, ALabelThatCannotBeWrittenChangesNothingAndSaysWhy) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440, {"-n", "OLD"});
  const std::string full = MakeWithMkfs(dir, "full.img", 1440, {"-r", "16"});
  // Sixteen files fill the 16 root records that -r asked for. This image has no label yet, so a
  // label would need a seventeenth.
  for (int i = 0; i < 16; ++i) AddFile(dir, full, "F" + std::to_string(i), "x");
  UnwritableImage unwritable(image);
  ASSERT_FALSE(unwritable.path().empty()) << "neither chattr +i nor a read-only loop device";
  const std::string no_write_bits = MakeWithMkfs(dir, "r.img", 1440, {"-n", "OLD"});
  // Mode bits do not hold root back, so when run as root this case passes only if the interpreter
  // heeds the mode itself.
  ASSERT_EQ(::chmod(no_write_bits.c_str(), 0444), 0);
  const struct {
    const char* what;
    std::string drive, image, message;
  } cases[] = {
      {"an image even root may not write", unwritable.path(), image, "Write protect error writing drive A"},
      {"an image no one may write by its mode, root neither", no_write_bits, no_write_bits,
       "Write protect error writing drive A"},
      {"a root directory with no free record", full, full, "Volume label not written: root directory full"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The bytes are compared in the image file, even where the drive is a loop device over it.
    const std::string before = ReadFile(c.image);
    RunOptions options;
    options.input = "NEW\n";
    const RunResult run = Interpreter("Label A:", c.drive, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message + "\r\n");
    EXPECT_EQ(ReadFile(c.image), before);
  }
}

// Compressed and container images are read through their decoders and never written back.
TEST(LabelDialogTest, AnImageFormatThatIsOnlyReadIsNotLabelled) {
  TempDir dir;
  const std::string raw = MakeWithMkfs(dir, "a.img", 1440, {"-n", "OLD"});
  // sh -c hands the two paths appended below to its script as $0 and $1; dsktrans takes them as
  // its input and output.
  const struct {
    const char* what;
    std::vector<std::string> make;  // makes the image from "$0" into "$1"
  } formats[] = {
      {"gzip", {"sh", "-c", "gzip -c -n \"$0\" >\"$1\""}},
      {"ImageDisk", {"dsktrans", "-otype", "imd"}},
      {"Teledisk", {"dsktrans", "-otype", "tele"}},
  };
  for (const auto& f : formats) {
    SCOPED_TRACE(f.what);
    const std::string image = dir.File(std::string(f.what) + ".image");
    std::vector<std::string> argv = f.make;
    argv.push_back(raw);
    argv.push_back(image);
    // Qualified because gtest's Test class has a member Run that would hide the function inside a
    // test body.
    ASSERT_EQ(testing::Run(argv).status, 0);
    const std::string before = ReadFile(image);
    const RunResult run = Interpreter("label A:NEW", image);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(" Volume in drive A is OLD\r\n"), std::string::npos) << "read as it is";
    EXPECT_EQ(run.err, "This image format is read-only: drive A cannot be written\r\n");
    EXPECT_EQ(ReadFile(image), before);
  }
}

// mtools reads "image@@offset" as a partition at that offset; the drive's name is only ever a name.
TEST(LabelDialogTest, ADriveNameWithAnOffsetSuffixIsAFileNameAndNothingElse) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 8192);
  const std::string before = ReadFile(image);
  // No file has the suffixed name yet, so the drive is not ready. Were the suffix taken as an
  // offset, a.img itself would be opened.
  RunResult run = Interpreter("label A:ELSEWHERE", image + "@@8192");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Not ready reading drive A\r\n");
  EXPECT_EQ(ReadFile(image), before);

  // The file with the suffix is made only now; made earlier, it would have let the first run
  // succeed.
  const std::string named = MakeWithMkfs(dir, "a.img@@8192", 1440);
  run = Interpreter("label A:RIGHT FILE", named);
  EXPECT_EQ(run.status, 0) << run.err;
  // mtools would take the name for an offset too: it checks a copy.
  WriteFile(dir.File("copy.img"), ReadFile(named));
  EXPECT_EQ(Mdir(dir.File("copy.img")).label, "RIGHT FILE");
  EXPECT_EQ(ReadFile(image), before);
}

TEST(LabelDialogTest, LabelGivenOnTheCommandLineIsWrittenWithoutAsking) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440);
  RunResult run = Interpreter("label A:backup 1", image);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("Volume label ("), std::string::npos);
  EXPECT_EQ(Mdir(image).label, "BACKUP 1");
  // The refused label must leave the one from the first run in place.
  run = Interpreter("label A:no.dots", image);
  EXPECT_NE(run.out.find("Invalid characters in volume label\r\n"), std::string::npos);
  EXPECT_EQ(Mdir(image).label, "BACKUP 1");
  ExpectFsckClean(image);
}

TEST(LabelDialogTest, EndOfInputLeavesTheLabel) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440, {"-n", "STAYS"});
  // No input is given, so the question meets the end of input. That must not act as an empty
  // answer, which would lead on to deleting: the label stays and the status is 0.
  const RunResult run = Interpreter("Label A:", image);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Mdir(image).label, "STAYS");
}

}  // namespace
}  // namespace diskcat::cmd::testing
